// Frames draw only when something on screen changed, and the loop knows when it may sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Text.h"
#include "engine/Tween.h"

namespace {

using engine::Node;
using enginetest::HeadlessScene;

// Counts its updates and can run a callback in each. The tests also start routines and timed calls
// on it.
struct Ticker : engine::Behaviour {
    std::function<void()> onUpdate;
    int updates = 0;
    void Update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
};

// Builds a still scene with an image, a label and a group on the canvas. SetUp settles last,
// because building counts as change and would otherwise be drawn during the first step of a test.
class RedrawTest : public HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        image_ = Panel(canvas_, "Image", 10, 10, 50, 50, engine::Color{1, 0, 0, 1});
        Node* label = Box(canvas_, "Label", 10, 100, 150, 40);
        text_ = label->AddComponent<engine::Text>();
        text_->SetText("Hello");
        group_ = canvas_->AddComponent<engine::CanvasGroup>();
        Settle();
    }
    // Runs frames until one draws nothing; returns the frames that drew.
    uint64_t Settle() {
        // With the counter at 7, a frame that draws makes it 8, the next leaves it at 8 and ends
        // the loop, and the result is 1. The limit of 10 keeps a scene that redraws forever from
        // hanging the test.
        const uint64_t before = engine_->FramesDrawn();
        for (int i = 0; i < 10; ++i) {
            const uint64_t drawn = engine_->FramesDrawn();
            Frames(1);
            if (engine_->FramesDrawn() == drawn) break;
        }
        return engine_->FramesDrawn() - before;
    }
    engine::Image* image_ = nullptr;
    engine::Text* text_ = nullptr;
    engine::CanvasGroup* group_ = nullptr;
};

TEST_F(RedrawTest, AStillSceneDrawsNothingAndIsIdleButStillCaptures) {
    const auto picture = engine_->Capture();
    const uint64_t drawn = engine_->FramesDrawn();
    Frames(5);
    EXPECT_EQ(engine_->FramesDrawn(), drawn);
    EXPECT_TRUE(engine_->Idle());
    EXPECT_EQ(engine_->Capture().rgba, picture.rgba) << "a capture draws the scene whatever changed";
}

TEST_F(RedrawTest, EachKindOfChangeDrawsOneFrameAndTheSameValueDrawsNone) {
    Node* n = image_->node();
    Node* second = Box(canvas_, "Second", 0, 0, 5, 5);
    Settle();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in this order on the same nodes: show undoes hide, enable undoes disable, and
    // second must not be used after destroy. Each value has to differ from the one in place, or
    // the case would draw nothing.
    const Case cases[] = {
        {"move",
         [&] {
             n->SetAnchoredPosition(n->anchoredPosition() + engine::Vec2{3, 0});
         }},
        {"resize",
         [&] {
             n->SetSizeDelta({60, 60});
         }},
        {"scale",
         [&] {
             n->SetLocalScale({2, 2});
         }},
        {"turn", [&] { n->SetLocalRotation(15); }},
        {"colour",
         [&] {
             image_->SetColor(engine::Color{0, 1, 0, 1});
         }},
        {"alpha", [&] { image_->SetAlpha(0.5f); }},
        {"text", [&] { text_->SetText("World"); }},
        {"font size", [&] { text_->SetFontSize(40); }},
        {"group alpha", [&] { group_->SetAlpha(0.5f); }},
        {"hide", [&] { n->SetActive(false); }},
        {"show", [&] { n->SetActive(true); }},
        {"disable", [&] { image_->SetEnabled(false); }},
        {"enable", [&] { image_->SetEnabled(true); }},
        {"reorder", [&] { second->SetAsFirstSibling(); }},
        {"new node", [&] { Box(canvas_, "Third", 0, 0, 5, 5); }},
        {"new graphic", [&] { second->AddComponent<engine::Image>(); }},
        {"destroy", [&] { Node::Destroy(second); }},
        {"screen size", [&] { engine_->SetScreenSize(kWidth + 20, kHeight); }},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_FALSE(engine_->Idle()) << c.what;
        EXPECT_EQ(Settle(), 1u) << c.what;
        EXPECT_TRUE(engine_->Idle()) << c.what;
    }
    // Setting what is already there (layout code does it every frame) is no change.
    n->SetSizeDelta(n->sizeDelta());
    // These values repeat what the table left behind: World from the text case, 0.5 from the group
    // alpha case. Change one there and it must change here, or the call becomes a real change.
    image_->SetColor(image_->color());
    text_->SetText("World");
    group_->SetAlpha(0.5f);
    n->SetActive(true);
    EXPECT_TRUE(engine_->Idle());
    EXPECT_EQ(Settle(), 0u);
    // Nor is a behaviour added: it is logic, and what it changes on screen marks on its own.
    auto* ticker = n->AddComponent<Ticker>();
    EXPECT_EQ(Settle(), 0u);
    EXPECT_GT(ticker->updates, 0);
    // The callback runs in each update but changes the scale of 2 just once: the first frame
    // draws, the second sets 3 over 3 and draws nothing, so Settle returns 1.
    ticker->onUpdate = [&] { n->SetLocalScale({3, 3}); };
    EXPECT_EQ(Settle(), 1u);
}

TEST_F(RedrawTest, ATweenDrawsEveryFrameUntilItEnds) {
    // The frame counts depend on the step: 20 frames must stay short of 0.5 s and 50 must pass it,
    // which holds for steps between 0.01 s and 0.025 s.
    engine::Tweens::LocalMove(image_->node(), {100, 100}, 0.5f);
    const uint64_t drawn = engine_->FramesDrawn();
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        EXPECT_FALSE(engine_->Idle()) << "frame " << i;
    }
    EXPECT_EQ(engine_->FramesDrawn() - drawn, 20u);
    Frames(30);  // past its end
    Settle();
    EXPECT_TRUE(engine_->Idle());
}

// The coroutine keeps a copy of the pointer, not of the flag, so the flag must outlive the routine
// or the routine must be stopped first.
engine::Routine WaitThenNote(bool* done, float seconds) {
    co_await engine::Seconds(seconds);
    *done = true;
}
engine::Routine EveryFrame(int* count) {
    for (;;) {
        co_await engine::NextFrame();
        ++*count;
    }
}

TEST_F(RedrawTest, TimersTellWhenTheNextFrameIsDue) {
    auto* host = canvas_->CreateChild("Host")->AddComponent<Ticker>();
    Settle();
    EXPECT_TRUE(std::isinf(engine_->SecondsUntilDue()));

    bool waited = false;
    (void)host->StartRoutine(WaitThenNote(&waited, 2.f));
    EXPECT_NEAR(engine_->SecondsUntilDue(), 2.0, 0.02);
    EXPECT_TRUE(engine_->Idle()) << "a wait of seconds lets the loop sleep until it is due";
    engine_->Clock().SetTimeScale(0.5f);
    EXPECT_NEAR(engine_->SecondsUntilDue(), 4.0, 0.04) << "game time runs at half speed";
    engine_->Clock().SetTimeScale(1);

    host->Invoke("soon", 0.5f, [] {});
    // The earliest of the pending waits counts: 0.5 s comes before the 2 s still running.
    EXPECT_NEAR(engine_->SecondsUntilDue(), 0.5, 0.02);

    int frames = 0;
    (void)host->StartRoutine(EveryFrame(&frames));
    EXPECT_EQ(engine_->SecondsUntilDue(), 0);
    EXPECT_FALSE(engine_->Idle());
    // Once both routines and the timed call are gone nothing is due, so the time returns to
    // infinity. The first routine is stopped before its wait is over and leaves its flag false.
    host->StopAllRoutines();
    host->CancelInvoke();
    EXPECT_TRUE(std::isinf(engine_->SecondsUntilDue()));
    EXPECT_FALSE(waited);
}

TEST_F(RedrawTest, PostedCallsAndInputKeepTheLoopAwake) {
    engine_->Post([] {});
    EXPECT_FALSE(engine_->Idle());
    Frames(1);
    EXPECT_TRUE(engine_->Idle());
    // The press lies left of the image and the label, which both begin at x 10; an event waiting
    // in the queue is enough to keep the loop awake.
    engine_->PostPointer(engine::PointerAction::Down, 5, 5);
    EXPECT_FALSE(engine_->Idle());
    Frames(1);
    EXPECT_TRUE(engine_->Idle());
}

// The real loop on the real clock: it sleeps through a still scene, wakes when a timer is due
// and counts the sleep into game time, so a wait of seconds ends on time and not frames later.
TEST(RedrawLoopTest, TheLoopSleepsWhileStillAndWakesForATimer) {
    engine::EngineConfig config = engine::EngineConfig::Headless(100, 100);
    config.fixedStep = false;
    engine::Engine engine(config);
    ASSERT_TRUE(engine.Ok()) << engine.InitError();
    Node* canvas = engine.SceneRoot().CreateChild("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* ticker = canvas->CreateChild("Ticker")->AddComponent<Ticker>();
    bool waited = false;
    // The lambda takes the engine and the flag as parameters because those are copied into the
    // coroutine frame. Captures would be read through the lambda object, which can be gone when
    // the routine resumes.
    engine::Routine (*quitAfter)(engine::Engine*, bool*) = [](engine::Engine* e,
                                                              bool* done) -> engine::Routine {
        co_await engine::Seconds(0.6f);
        *done = true;
        e->Quit();
    };
    (void)ticker->StartRoutine(quitAfter(&engine, &waited));
    EXPECT_EQ(engine.Run(), 0);
    EXPECT_TRUE(waited);
    EXPECT_GE(engine.Clock().time(), 0.6 - 0.01);
    // At 60 frames a second 0.6 s would be 36 frames; sleeping, a handful (the first frames, a
    // wake-up every quarter second, the one at the timer).
    EXPECT_LT(ticker->updates, 12);
}

}  // namespace
