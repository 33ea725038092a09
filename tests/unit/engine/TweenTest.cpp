/*
 * Drives tweens on scene nodes one fixed frame at a time and compares the nodes with the values
 * that linear easing gives at that moment. Tests build nodes, start tweens, let frames run and
 * then read the nodes back. Animated values move only while frames run, except where a kill with
 * completion writes the end values at once. The first tests follow normal progress through single
 * tweens, sequences and loops. The later ones end tweens early, by a kill or a destroyed object,
 * and require completion callbacks to stay silent unless the kill asks for completion.
 */
#include "engine/Tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Node.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Node;
using engine::TweenPtr;
using engine::Vec2;
namespace Tweens = engine::Tweens;
using enginetest::HeadlessScene;

// Frames of 1/16 s: exact in binary, so elapsed times add up without rounding.
constexpr double kStep = 1.0 / 16;

// SetEase changes the tween in place and the same pointer comes back, so a new tween can be made
// linear inside an Append call. Linear easing is what lets the expected values be worked out by
// simple proportion.
TweenPtr Linear(TweenPtr t) {
    t->SetEase(Ease::Linear);
    return t;
}

class TweenTest : public HeadlessScene {
protected:
    // Runs whole frames only: Advance(0.25) is four frames of 1/16 s, and a time between two
    // frames would be rounded up to the next one. The 1e-9 margin keeps a sum that falls a hair
    // short of the target from adding an extra frame.
    void Advance(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kStep) engine_->RunFrame(kStep);
    }
};

// One row of the table below. The start function makes the tween and read picks the single number
// to watch, so one loop can check scale, position, rotation and alpha alike.
struct ReachCase {
    const char* what;
    std::function<TweenPtr(Node*)> start;  // over half a second
    std::function<float(Node*)> read;
    // The value before the tween starts and the one it must end on. Their mean is expected at half
    // time, so a wrong start value fails as surely as a wrong end.
    float from, to;
};

TEST_F(TweenTest, TweensReachTheirEndValues) {
    const ReachCase cases[] = {
        {"scale", [](Node* n) { return Tweens::Scale(n, 3.f, 0.5f); },
         [](Node* n) { return n->localScale().y; }, 1, 3},
        {"local move",
         [](Node* n) {
             return Tweens::LocalMove(n, {40, 80}, 0.5f);
         },
         [](Node* n) { return n->localPosition().y; }, 0, 80},
        {"world move",
         [](Node* n) {
             return Tweens::Move(n, {20, 10}, 0.5f);
         },
         [](Node* n) { return n->Position().x; }, 100, 20},
        {"rotate", [](Node* n) { return Tweens::Rotate(n, -90, 0.5f); },
         [](Node* n) { return n->localRotation(); }, 0, -90},
        {"fade image", [](Node* n) { return Tweens::Fade(n->GetComponent<engine::Image>(), 0.f, 0.5f); },
         [](Node* n) { return n->GetComponent<engine::Image>()->Alpha(); }, 1, 0},
        {"fade group",
         [](Node* n) { return Tweens::Fade(n->GetComponent<engine::CanvasGroup>(), 0.25f, 0.5f); },
         [](Node* n) { return n->GetComponent<engine::CanvasGroup>()->alpha(); }, 1, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new node for each row, carrying both components, so no row sees values left by an
        // earlier tween and either fade finds its target.
        Node* n = canvas_->CreateChild(c.what);
        n->AddComponent<engine::Image>();
        n->AddComponent<engine::CanvasGroup>();
        bool completed = false;
        TweenPtr t = c.start(n);
        t->SetEase(Ease::Linear).OnComplete([&] { completed = true; });
        // Four of the eight frames. For the group fade this gives (1 + 0.25) / 2 = 0.625.
        Advance(0.25);
        EXPECT_NEAR(c.read(n), (c.from + c.to) / 2, 1e-3f) << "half way";
        EXPECT_FALSE(completed);
        Advance(0.25);
        EXPECT_NEAR(c.read(n), c.to, 1e-4f);
        EXPECT_TRUE(completed);
        EXPECT_FALSE(t->IsActive());
        // More frames after the end catch a tween that overshoots or still writes to its node once
        // it is inactive.
        Advance(0.25);
        EXPECT_NEAR(c.read(n), c.to, 1e-4f) << "stays at the end";
    }
}

TEST_F(TweenTest, SequenceStepsRunInTurnAndHandOnLeftoverTime) {
    Node* n = canvas_->CreateChild("N");
    std::string calls;
    // The steps last 0.25, 0.125 and 0.25 s, so the whole sequence takes 0.625 s. The callback has
    // no length of its own and fires when the first move is over.
    auto seq = Tweens::MakeSequence();
    seq->Append(Linear(Tweens::AnchorMove(n, {100, 0}, 0.25f)));
    seq->AppendCallback([&] { calls += "between;"; });
    seq->AppendInterval(0.125f);
    seq->Append(Linear(Tweens::AnchorMove(n, {100, 100}, 0.25f)));
    seq->OnComplete([&] { calls += "done;"; });

    // Half of the first move: x is 50 of 100.
    Advance(0.125);
    EXPECT_NEAR(n->anchoredPosition().x, 50, 1e-3f);
    EXPECT_NEAR(n->anchoredPosition().y, 0, 1e-3f) << "the last step waits its turn";
    Advance(0.25);  // 0.375 s: first step done, interval done
    EXPECT_EQ(calls, "between;");
    EXPECT_NEAR(n->anchoredPosition().x, 100, 1e-3f);
    EXPECT_NEAR(n->anchoredPosition().y, 0, 1e-3f);
    // At 0.4375 s the last move has run 0.0625 of its 0.25 s, a quarter, so y is 25.
    Advance(0.0625);
    EXPECT_NEAR(n->anchoredPosition().y, 25, 1e-3f);
    // Reaches 0.625 s exactly, the end of the last step, and the completion callback must come in
    // that same frame.
    Advance(0.1875);
    EXPECT_NEAR(n->anchoredPosition().y, 100, 1e-3f);
    EXPECT_EQ(calls, "between;done;");

    // One long frame crosses several steps at once and lands where the time says.
    Node* m = canvas_->CreateChild("M");
    auto fast = Tweens::MakeSequence();
    fast->Append(Linear(Tweens::AnchorMove(m, {10, 0}, 0.03125f)));
    fast->Append(Linear(Tweens::AnchorMove(m, {10, 40}, 0.0625f)));
    // The first move uses 0.03125 s of this frame, and the other 0.03125 s is half of the second
    // move, hence y 20. That x is 10 there shows the second move starting from where the first
    // left the node; starting from x 0 would give 5.
    engine_->RunFrame(0.0625);
    EXPECT_NEAR(m->anchoredPosition().x, 10, 1e-3f);
    EXPECT_NEAR(m->anchoredPosition().y, 20, 1e-3f);
}

TEST_F(TweenTest, EndlessYoyoLoop) {
    Node* n = canvas_->CreateChild("N");
    TweenPtr t = Tweens::Scale(n, 2.f, 0.5f);
    // A count of -1 means no end. With Yoyo each second pass runs backwards, so the scale goes
    // from 1 to 2 in 0.5 s and back to 1 by 1 s.
    t->SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    Advance(0.5);
    EXPECT_NEAR(n->localScale().x, 2, 1e-4f);
    Advance(0.5);
    EXPECT_NEAR(n->localScale().x, 1, 1e-4f);
    Advance(0.25);
    EXPECT_NEAR(n->localScale().x, 1.5f, 1e-4f);
    // Ten seconds are ten full there-and-back cycles of 1 s, so the scale must be at the same
    // point again, still 1.5.
    Advance(10);
    EXPECT_NEAR(n->localScale().x, 1.5f, 1e-3f);
    EXPECT_TRUE(t->IsActive());
}

TEST_F(TweenTest, KillByTarget) {
    Node* a = canvas_->CreateChild("A");
    Node* b = canvas_->CreateChild("B");
    bool aCompleted = false;
    Tweens::Scale(a, 2.f, 1)->SetEase(Ease::Linear);
    Tweens::Rotate(a, 90, 1)->SetEase(Ease::Linear).OnComplete([&] { aCompleted = true; });
    Tweens::Scale(b, 2.f, 1)->SetEase(Ease::Linear);
    Advance(0.25);
    // At this moment a has scale 1.25 and rotation 22.5, a quarter of each tween. The kill takes
    // both tweens of a and must leave the one on b running.
    Tweens::Kill(a);
    const float aScale = a->localScale().x;
    Advance(0.25);
    // Compared exactly, because nothing may write to the node after the kill.
    EXPECT_EQ(a->localScale().x, aScale);
    EXPECT_NEAR(a->localRotation(), 22.5f, 1e-3f);
    EXPECT_FALSE(aCompleted);
    EXPECT_NEAR(b->localScale().x, 1.5f, 1e-3f);

    // Killing with completion jumps to the end and reports it.
    bool bCompleted = false;
    Tweens::Rotate(b, 90, 1)->OnComplete([&] { bCompleted = true; });
    Advance(0.0625);
    // Both tweens of b are cut short here, the scale at 1.5625 and the rotation after one frame.
    // Completion has to bring each to its own end value.
    Tweens::Kill(b, true);
    EXPECT_NEAR(b->localScale().x, 2, 1e-4f);
    EXPECT_NEAR(b->localRotation(), 90, 1e-4f);
    EXPECT_TRUE(bCompleted);
}

TEST_F(TweenTest, TweenOnADestroyedNodeEndsQuietly) {
    Node* n = canvas_->CreateChild("N");
    auto* image = n->AddComponent<engine::Image>();
    TweenPtr move = Tweens::Move(n, {0, 0}, 1);
    TweenPtr fade = Tweens::Fade(image, 0, 1);
    auto seq = Tweens::MakeSequence();
    seq->Append(Tweens::Scale(n, 2.f, 0.25f)).AppendInterval(1);
    Advance(0.125);
    Node::Destroy(n);
    // Long enough to outlast every tween here, the 1.25 s sequence included, so one that still
    // touched the dead node would have its chance to do so.
    Advance(2);
    EXPECT_FALSE(move->IsActive());
    EXPECT_FALSE(fade->IsActive());
    // Being inactive alone would also fit a normal finish; this tells the two ends apart.
    EXPECT_FALSE(move->IsComplete());
    EXPECT_TRUE(log_.Errors().empty());
}

// A sequence ends without calling back once something it is bound to is gone: the node one of its
// steps moves (even a step still waiting its turn), or an object it was linked to.
TEST_F(TweenTest, SequenceBoundToADestroyedObjectEndsWithoutCallingBack) {
    struct Case {
        const char* what;
        bool destroyLinked;  // destroy the linked behaviour's node rather than the moved node
        bool laterStep;      // the moved node is the target of the second step, not the first
    };
    const Case cases[] = {
        {"node of the running step", false, false},
        {"node of a step still waiting", false, true},
        {"linked owner", true, false},
    };
    // The destroy comes at 0.125 s, inside the first 0.25 s step, so the callback and the
    // completion both lie ahead. In the linked case both scaled nodes live on, which leaves the
    // link as the only reason for the sequence to end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* moved = canvas_->CreateChild("Moved");
        Node* other = canvas_->CreateChild("Other");
        Node* owner = canvas_->CreateChild("Owner");
        auto* behaviour = owner->AddComponent<engine::Behaviour>();
        int callbacks = 0, completions = 0;
        auto seq = Tweens::MakeSequence();
        seq->SetLink(behaviour);
        seq->Append(Tweens::Scale(c.laterStep ? other : moved, 0.9f, 0.25f));
        seq->Append(Tweens::Scale(c.laterStep ? moved : other, 1.f, 0.25f));
        seq->AppendCallback([&] { ++callbacks; });
        seq->OnComplete([&] { ++completions; });
        Advance(0.125);
        Node::Destroy(c.destroyLinked ? owner : moved);
        Advance(1);
        EXPECT_EQ(callbacks, 0);
        EXPECT_EQ(completions, 0);
        EXPECT_FALSE(seq->IsActive());
        EXPECT_FALSE(seq->IsComplete());
        EXPECT_TRUE(log_.Errors().empty());
        // The node destroyed above must not be destroyed twice, so its pointer is only compared.
        // The extra frame lets the deferred destroys finish before the next case.
        for (Node* n : {moved, other, owner})
            if (n != (c.destroyLinked ? owner : moved)) Node::Destroy(n);
        Frames(1);
    }
}

TEST_F(TweenTest, ObjectMarkedForDestroyStopsItsTweensAtOnce) {
    // Destroy is deferred to the end of the phase, but nothing bound to the object may call back
    // in between (a tween callback closing a panel while the panel's other tweens still run).
    Node* panel = canvas_->CreateChild("Panel");
    Node* closer = canvas_->CreateChild("Closer");
    int calls = 0;
    // Both tweens end in the second frame. The count can stay 0 only if this callback marks the
    // panel before the panel's own tween completes, so this tween is started first.
    Tweens::Scale(closer, 2.f, 0.125f)->OnComplete([&] { Node::Destroy(panel); });
    Tweens::Scale(panel, 2.f, 0.125f)->OnComplete([&] { ++calls; });
    Advance(0.25);
    EXPECT_EQ(calls, 0);
}

}  // namespace
