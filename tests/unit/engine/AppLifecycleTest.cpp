// SDL's application lifecycle events (Android's pause, resume and low memory) reach the focus
// handling through the engine's event watch.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/Resources.h"
#include "engine/SpriteAtlas.h"
#include "engine/Template.h"

namespace {

using Trace = std::vector<std::string>;

// Writes down each focus change it is told of. It adds a mark when the engine's own HasFocus()
// disagrees at that moment, so a plain "focus" in the trace also shows that the engine's state was
// already up to date. Both pointers must be set before the first change, as neither is checked.
struct FocusProbe : engine::Behaviour {
    Trace* trace = nullptr;
    const engine::Engine* engine = nullptr;
    void OnApplicationFocus(bool focus) override {
        trace->push_back(std::string(focus ? "focus" : "no focus") +
                         (engine->HasFocus() == focus ? "" : " (mismatch)"));
    }
};

class AppLifecycleTest : public enginetest::HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        auto* probe = canvas_->CreateChild("Probe")->AddComponent<FocusProbe>();
        probe->trace = &trace_;
        probe->engine = engine_.get();
        // Runs a frame with the probe in place before a test pushes its first event.
        Frames(1);
    }
    // SDL calls event watches inside SDL_PushEvent, on the thread that pushes, so a watch has
    // already run when this returns. A result of 0 means the event was filtered out, which is
    // accepted; only a negative one is an error.
    static void Push(Uint32 type) {
        SDL_Event ev{};
        ev.type = type;
        ASSERT_GE(SDL_PushEvent(&ev), 0) << SDL_GetError();
    }
    Trace trace_;
};

TEST_F(AppLifecycleTest, GoingToTheBackgroundIsHandledBeforeThePushReturns) {
    Push(SDL_APP_WILLENTERBACKGROUND);
    // No frame has run: Android suspends the app right after this.
    EXPECT_EQ(trace_, Trace{"no focus"});
    EXPECT_FALSE(engine_->HasFocus());
    // The second background event must not report the loss of focus again.
    Push(SDL_APP_DIDENTERBACKGROUND);
    // The window's own focus event of before the pause arrives late: it is stale.
    engine_->PostFocus(true);
    Frames(2);
    EXPECT_EQ(trace_, Trace{"no focus"});

    Push(SDL_APP_WILLENTERFOREGROUND);
    Push(SDL_APP_DIDENTERFOREGROUND);
    // The resume and the window's own focus event both say that focus is back, yet the probe may
    // hear of it only once.
    engine_->PostFocus(true);
    Frames(1);
    EXPECT_EQ(trace_, (Trace{"no focus", "focus"}));
    EXPECT_TRUE(engine_->HasFocus());

    // Window focus on its own (the desktop) works as before.
    engine_->PostFocus(false);
    Frames(1);
    EXPECT_EQ(trace_, (Trace{"no focus", "focus", "no focus"}));
}

TEST_F(AppLifecycleTest, EventsFromAnotherThreadRunOnTheMainThreadAtTheNextFrame) {
    const auto main = std::this_thread::get_id();
    bool offMain = false;
    std::thread java([] {
        SDL_Event ev{};
        ev.type = SDL_APP_WILLENTERBACKGROUND;
        SDL_PushEvent(&ev);
    });
    // Joining first makes sure that the push is over and that no other thread can touch the trace
    // while it is read.
    java.join();
    EXPECT_TRUE(trace_.empty()) << "nothing runs on the thread that reported it";
    // Work posted to the engine runs in the next frame; this notes whether that frame's work ran
    // on another thread than the test's.
    engine_->Post([&] { offMain = std::this_thread::get_id() != main; });
    Frames(1);
    EXPECT_EQ(trace_, Trace{"no focus"});
    EXPECT_FALSE(offMain);
}

TEST_F(AppLifecycleTest, LowMemoryReleasesTheCachesAndSaysSo) {
    // The resource root is shared by the whole process, so it is kept here and put back at the
    // end.
    const std::string oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
    const auto atlas = engine::SpriteAtlas::Get("Atlas/Static/launch");
    // Holding the old template keeps its address in use, so a different pointer after the release
    // really means a new object.
    const auto tpl = engine::Template::Get("Panel/StartPanel");
    ASSERT_TRUE(atlas && tpl);
    ASSERT_EQ(engine::SpriteAtlas::Get("Atlas/Static/launch"), atlas) << "cached";
    // Emptied so that the message found below can only come from the push.
    log_.lines.clear();
    Push(SDL_APP_LOWMEMORY);
    EXPECT_NE(engine::Template::Get("Panel/StartPanel"), tpl) << "read again after the release";
    EXPECT_EQ(engine::SpriteAtlas::Get("Atlas/Static/launch"), atlas) << "what is in use stays";
    bool said = false;
    for (const auto& l : log_.lines) said = said || l.text.find("app: low memory") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_TRUE(trace_.empty()) << "low memory is not a focus change";
    // The caches are emptied before the root changes back, so later tests do not get assets loaded
    // from this one.
    engine::SpriteAtlas::ClearCache();
    engine::Template::ClearCache();
    engine::Resources::SetRoot(oldRoot);
}

}  // namespace
