/*
 * Pins down when the engine calls into game code and what happens when that code destroys objects,
 * stops routines or throws. Small behaviours and coroutines write strings into a trace or bump
 * counters while the tests advance a headless scene frame by frame, then compare the result with
 * the exact order expected. Creation, activation and the first stretch of a routine happen inside
 * the call that asks for them, whereas Start, Update, posted input and deferred destruction wait
 * for a frame. Times are counted in frames of 1/60 s, so delays translate into exact frame
 * numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Selectable.h"

namespace {

using engine::Behaviour;
using engine::EndOfFrame;
using engine::NextFrame;
using engine::Node;
using engine::Routine;
using engine::RoutineHandle;
using engine::RoutineStatus;
using engine::Seconds;
using engine::SecondsRealtime;
using Trace = std::vector<std::string>;
using enginetest::HeadlessScene;

class LifecycleTest : public HeadlessScene {
protected:
    // TearDown drops the engine before the fixture's members go, whereas a trace local to the test
    // body would already be gone when the nodes report OnDestroy.
    Trace underInactive, detached;  // outlive the scene, which may still report into them
    // Reads the clock when called, so it has to be called inside the callback whose frame is
    // wanted.
    std::string FrameTag() const { return " @" + std::to_string(engine_->Clock().frameCount()); }
};

// Writes each callback into a trace it does not own. The trace has to live until the behaviour's
// OnDestroy has run.
struct Probe : Behaviour {
    explicit Probe(Trace* t) : trace(t) {}
    Trace* trace;
    void Awake() override { trace->push_back("Awake"); }
    void OnEnable() override { trace->push_back("OnEnable"); }
    void Start() override { trace->push_back("Start"); }
    void Update() override { trace->push_back("Update"); }
    void OnDisable() override { trace->push_back("OnDisable"); }
    void OnDestroy() override { trace->push_back("OnDestroy"); }
    void OnApplicationFocus(bool focus) override { trace->push_back(focus ? "focus" : "no focus"); }
};

// A behaviour whose callbacks are set by the test.
struct Hooks : Behaviour {
    std::function<void()> onStart, onUpdate;
    int updates = 0;
    void Start() override {
        if (onStart) onStart();
    }
    void Update() override {
        // Counted before the hook is called, so an update whose hook throws is counted too. The
        // exception test relies on this.
        ++updates;
        if (onUpdate) onUpdate();
    }
};

// A graphic that notes when it is drawn.
struct RenderMarker : engine::Graphic {
    explicit RenderMarker(Trace* t) : trace(t) {}
    Trace* trace;
    void Emit(engine::Renderer&, const engine::DrawEntry&) override { trace->push_back("render"); }
};

TEST_F(LifecycleTest, CallbacksInOrder) {
    Trace trace;
    Node* n = canvas_->CreateChild("N");
    n->AddComponent<Probe>(&trace);
    // Waking and enabling happen inside AddComponent. Start waits for the first frame, where it
    // comes just before the first Update.
    EXPECT_EQ(trace, (Trace{"Awake", "OnEnable"}));
    Frames(2);
    n->SetActive(false);
    Frames(1);  // no update while inactive
    n->SetActive(true);
    Frames(1);
    // Focus changes are queued and reported in the next frame, before its updates. Three posts
    // give two reports because the second repeats the first.
    engine_->PostFocus(false);
    engine_->PostFocus(false);  // no change: not reported again
    engine_->PostFocus(true);
    Frames(1);
    // Destroy only marks the node: OnDisable and OnDestroy come during the next frame, and the
    // node gets no further Update in it.
    Node::Destroy(n);
    Frames(1);
    EXPECT_EQ(trace, (Trace{"Awake", "OnEnable", "Start", "Update", "Update", "OnDisable", "OnEnable",
                            "Update", "no focus", "focus", "Update", "OnDisable", "OnDestroy"}));
}

TEST_F(LifecycleTest, PostedCallsRunOnTheMainThreadBeforeUpdates) {
    Trace trace;
    auto* host = canvas_->CreateChild("Host")->AddComponent<Hooks>();
    Frames(1);
    host->onUpdate = [&] { trace.push_back("update"); };
    const auto mainThread = std::this_thread::get_id();
    bool offMain = false;
    std::thread sdk([&] {
        // Each posted call copies the name, since the loop variable is gone by the time the frame
        // runs it.
        for (const char* name : {"first", "second", "third"})
            engine_->Post([&, name] {
                offMain = offMain || std::this_thread::get_id() != mainThread;
                trace.push_back(name);
            });
    });
    // Joining first means that all three calls are queued before the frame starts and that the
    // trace is not read while the thread still works.
    sdk.join();
    EXPECT_TRUE(trace.empty()) << "nothing runs on the posting thread";
    Frames(1);
    EXPECT_EQ(trace, (Trace{"first", "second", "third", "update"}));
    EXPECT_FALSE(offMain);
}

TEST_F(LifecycleTest, WakesWhenFirstActiveInTheScene) {
    Node* parent = canvas_->CreateChild("Parent");
    // Switched off before the child gets its probe, otherwise AddComponent would wake it at once.
    parent->SetActive(false);
    parent->CreateChild("Child")->AddComponent<Probe>(&underInactive);
    auto loose = std::make_unique<Node>("Loose");
    loose->AddComponent<Probe>(&detached);
    Frames(1);
    EXPECT_TRUE(underInactive.empty());
    EXPECT_TRUE(detached.empty());

    parent->SetActive(true);
    // The scene takes over ownership of the loose node and wakes its probe inside this call,
    // without waiting for a frame.
    canvas_->AdoptChild(std::move(loose));
    EXPECT_EQ(underInactive, (Trace{"Awake", "OnEnable"}));
    EXPECT_EQ(detached, (Trace{"Awake", "OnEnable"}));
    Frames(1);
    EXPECT_EQ(underInactive, (Trace{"Awake", "OnEnable", "Start", "Update"}));
}

// The first line is written inside StartRoutine, because a routine runs at once up to its first
// wait.
Routine AwaitNextFrame(Trace* trace, engine::Engine* e) {
    trace->push_back("routine runs to its first wait");
    co_await NextFrame();
    trace->push_back("next frame @" + std::to_string(e->Clock().frameCount()));
}
Routine AwaitEndOfFrame(Trace* trace, Node* list) {
    co_await EndOfFrame();
    trace->push_back("end of frame sees " + std::to_string(list->ChildCount()));
}

// The trace spells out one frame: updates in order of creation, removal of destroyed objects,
// delayed calls, drawing, then routines waiting for the end of the frame. A routine waiting for
// the next frame resumes there after the updates and before drawing.
TEST_F(LifecycleTest, PhasesOfOneFrame) {
    Trace trace;
    Node* list = canvas_->CreateChild("List");
    Node* victim = list->CreateChild("Victim");
    list->CreateChild("Keeper");
    canvas_->CreateChild("Marker")->AddComponent<RenderMarker>(&trace);

    auto* driver = canvas_->CreateChild("Driver")->AddComponent<Hooks>();
    auto* later = canvas_->CreateChild("Later")->AddComponent<Hooks>();
    // Gets Start out of the way; the trace is then cleared because this frame has already drawn.
    Frames(1);  // both started
    trace.clear();
    int frame = 0;
    driver->onUpdate = [&] {
        trace.push_back("update " + std::to_string(++frame));
        // Something on screen changes in the second frame too, or it would draw nothing.
        if (frame == 2) list->SetAnchoredPosition({1, 0});
        if (frame != 1) return;
        // Deferred, so the later behaviour still counts 2 children in this frame while the delayed
        // call counts 1.
        Node::Destroy(victim);
        (void)driver->StartRoutine(AwaitNextFrame(&trace, engine_.get()));
        (void)driver->StartRoutine(AwaitEndOfFrame(&trace, list));
        // A delay of 0 still does not run on the spot: the call waits until this frame's updates
        // are over.
        driver->Invoke("check", 0,
                       [&] { trace.push_back("delayed call sees " + std::to_string(list->ChildCount())); });
    };
    later->onUpdate = [&] {
        // The driver updates first and has already raised the frame number, so both hooks see the
        // same value.
        if (frame == 1) trace.push_back("later update sees " + std::to_string(list->ChildCount()));
    };
    // The number the first of the two coming frames will have. The routine starts in that frame
    // and resumes one later, at first + 1.
    const uint64_t first = engine_->Clock().frameCount() + 1;
    Frames(2);
    EXPECT_EQ(trace, (Trace{"update 1", "routine runs to its first wait", "later update sees 2",
                            "delayed call sees 1", "render", "end of frame sees 1", "update 2",
                            "next frame @" + std::to_string(first + 1), "render"}));
}

// The result goes out through a pointer, so the variable behind it has to live until the routine
// has ended.
Routine WaitSeconds(float seconds, bool realtime, uint64_t* resumedAt, engine::Engine* e) {
    if (realtime)
        co_await SecondsRealtime(seconds);
    else
        co_await Seconds(seconds);
    *resumedAt = e->Clock().frameCount();
}

TEST_F(LifecycleTest, SecondsCountGameTimeOrRealTime) {
    auto* host = canvas_->CreateChild("Host")->AddComponent<Hooks>();
    engine_->Clock().SetTimeScale(0.5f);
    uint64_t game = 0, real = 0;
    (void)host->StartRoutine(WaitSeconds(0.25f, false, &game, engine_.get()));
    (void)host->StartRoutine(WaitSeconds(0.25f, true, &real, engine_.get()));
    // 40 frames leave room for the slower of the two waits, and a counter still at 0 would mean
    // that its routine did not resume.
    Frames(40);
    // 1/60 s per frame: a quarter of a second is 15 frames, 30 at half speed.
    EXPECT_EQ(real, 15u);
    EXPECT_EQ(game, 30u);
}

// Resumes once per frame asked for. With 0 frames it finishes without waiting, which the parent
// below uses for its instant child.
Routine Child(Trace* trace, int frames, engine::Engine* e) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    trace->push_back("child done @" + std::to_string(e->Clock().frameCount()));
}
Routine Parent(Trace* trace, engine::Engine* e) {
    co_await Child(trace, 0, e);
    trace->push_back("after an instant child @" + std::to_string(e->Clock().frameCount()));
    co_await Child(trace, 2, e);
    trace->push_back("parent goes on @" + std::to_string(e->Clock().frameCount()));
}
// Awaits a routine that was started on its own, unlike the parent above, which starts its children
// by awaiting them.
Routine AwaitHandle(Trace* trace, RoutineHandle other, engine::Engine* e) {
    co_await other;
    trace->push_back("handle done @" + std::to_string(e->Clock().frameCount()));
}

TEST_F(LifecycleTest, RoutineWaitsForAnother) {
    Trace trace;
    auto* host = canvas_->CreateChild("Host")->AddComponent<Hooks>();
    RoutineHandle parent = host->StartRoutine(Parent(&trace, engine_.get()));
    RoutineHandle other = host->StartRoutine(Child(&trace, 3, engine_.get()));
    (void)host->StartRoutine(AwaitHandle(&trace, other, engine_.get()));
    // No frame has run yet: the instant child and the parent's next line both belong to the
    // StartRoutine call, at frame 0.
    EXPECT_EQ(trace, (Trace{"child done @0", "after an instant child @0"}));
    Frames(5);
    // Whoever waits goes on in the frame in which the awaited routine ends, not one later: the
    // parent in frame 2 with its child, the handle's waiter in frame 3.
    EXPECT_EQ(trace, (Trace{"child done @0", "after an instant child @0", "child done @2",
                            "parent goes on @2", "child done @3", "handle done @3"}));
    EXPECT_EQ(parent.Status(), RoutineStatus::Succeeded);
}

// Counts once when started and once per frame after that, so n frames leave n + 1.
Routine Count(int* n) {
    while (true) {
        ++*n;
        co_await NextFrame();
    }
}
Routine StopsItself(Behaviour* host, Trace* trace) {
    co_await NextFrame();
    // Stopping a routine from inside does not cut it off on the spot. It runs on to the next
    // co_await and is not resumed from there.
    host->StopRoutine("self");
    trace->push_back("runs on to its next wait");
    co_await NextFrame();
    trace->push_back("never");
}

TEST_F(LifecycleTest, RoutinesStopByHandleNameOrHost) {
    Trace trace;
    auto* host = canvas_->CreateChild("Host")->AddComponent<Hooks>();
    auto* doomed = canvas_->CreateChild("Doomed")->AddComponent<Hooks>();
    auto* sleepy = canvas_->CreateChild("Sleepy")->AddComponent<Hooks>();
    int byHandle = 0, byName = 0, untouched = 0, withHost = 0, withInactiveHost = 0;
    RoutineHandle h = host->StartRoutine(Count(&byHandle));
    (void)host->StartRoutine(Count(&byName), "named");
    (void)host->StartRoutine(Count(&untouched), "other");
    RoutineHandle dies = doomed->StartRoutine(Count(&withHost));
    (void)sleepy->StartRoutine(Count(&withInactiveHost));
    (void)host->StartRoutine(StopsItself(host, &trace), "self");
    // One count at the start and two frames give 3. The four counters stopped below must stay at
    // 3, while the untouched one reaches 1 + 5 = 6.
    Frames(2);
    EXPECT_EQ(byHandle, 3);

    host->StopRoutine(h);
    host->StopRoutine("named");
    Node::Destroy(doomed->node());
    // Disabling the host is enough to stop its routine, even though the host itself lives on.
    sleepy->node()->SetActive(false);
    Frames(3);
    EXPECT_EQ(byHandle, 3);
    EXPECT_EQ(byName, 3);
    EXPECT_EQ(withHost, 3);
    EXPECT_EQ(withInactiveHost, 3);
    EXPECT_EQ(untouched, 6);
    EXPECT_EQ(h.Status(), RoutineStatus::Aborted);
    EXPECT_EQ(dies.Status(), RoutineStatus::Aborted);
    EXPECT_EQ(trace, Trace{"runs on to its next wait"});
}

TEST_F(LifecycleTest, EnteringAndLeavingTheSceneFollowsTheTree) {
    Trace moved, inner;
    // A detached tree with a branch to move into the scene; one node of the branch is inactive.
    auto loose = std::make_unique<Node>("Loose");
    Node* branch = loose->CreateChild("Branch");
    auto* probe = branch->AddComponent<Probe>(&moved);
    Node* off = branch->CreateChild("Off");
    off->SetActive(false);
    off->AddComponent<Probe>(&inner);
    EXPECT_FALSE(branch->InScene());

    branch->SetParent(canvas_);
    EXPECT_TRUE(branch->InScene());
    EXPECT_TRUE(off->InScene()) << "inactive nodes are in the scene too";
    EXPECT_EQ(moved, (Trace{"Awake", "OnEnable"}));
    Frames(1);
    EXPECT_EQ(moved, (Trace{"Awake", "OnEnable", "Start", "Update"}));

    // Out of the scene: disabled, no more updates, its routines stopped.
    int counted = 0;
    RoutineHandle counting = probe->StartRoutine(Count(&counted));
    // Leaving the scene counts as being disabled and aborts the routine, so the count stays at the
    // 1 from its start.
    branch->SetParent(loose.get());
    EXPECT_FALSE(branch->InScene());
    EXPECT_FALSE(off->InScene());
    Frames(2);
    EXPECT_EQ(moved, (Trace{"Awake", "OnEnable", "Start", "Update", "OnDisable"}));
    EXPECT_EQ(counting.Status(), RoutineStatus::Aborted);
    EXPECT_EQ(counted, 1);

    // Back in: enabled again but not woken twice; the inactive node wakes once shown.
    branch->SetParent(canvas_);
    off->SetActive(true);
    Frames(1);
    // The second OnEnable is followed directly by Update: Awake and Start happen once in a
    // behaviour's life, however often it leaves and returns.
    EXPECT_EQ(moved, (Trace{"Awake", "OnEnable", "Start", "Update", "OnDisable", "OnEnable", "Update"}));
    EXPECT_EQ(inner, (Trace{"Awake", "OnEnable", "Start", "Update"}));
    Node::DestroyImmediate(branch);
}

// Destroys its own node at once from OnDestroy.
struct DestroysItsNode : Behaviour {
    void OnDestroy() override { Node::DestroyImmediate(node()); }
};

// The refused call leaves one error naming the function and the node's path, and the node is gone
// by the end of the frame all the same. It is tried with the whole tree going, with the behaviour
// alone going, and with the scene being cleared.
TEST_F(LifecycleTest, DestroyImmediateWhileObjectsAreBeingDestroyedIsRefused) {
    for (const bool wholeTree : {false, true}) {
        SCOPED_TRACE(wholeTree ? "the tree it is in goes" : "the behaviour alone goes");
        log_.lines.clear();
        Node* parent = canvas_->CreateChild("Parent");
        Node* child = parent->CreateChild("Child");
        auto* doomed = child->AddComponent<DestroysItsNode>();
        // Turns false when the node is gone, so it can be tested afterwards where the plain
        // pointer could not.
        engine::Weak<Node> ref(child);
        if (wholeTree)
            Node::Destroy(parent);
        else
            Node::Destroy(doomed);
        Frames(1);
        EXPECT_FALSE(ref) << "the node still goes, once what was being destroyed is gone";
        const auto errors = log_.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("DestroyImmediate"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("Parent/Child"), std::string::npos) << errors[0];
        // With the behaviour alone destroyed the parent is still there and has to go before the
        // next round.
        if (!wholeTree) Node::Destroy(parent);
        Frames(1);
    }
    // The same from a tree cleared with the scene.
    log_.lines.clear();
    canvas_->CreateChild("A")->CreateChild("B")->AddComponent<DestroysItsNode>();
    engine_->ClearScene();
    // The canvas went with the scene, so the fixture's pointer to it is cleared.
    canvas_ = nullptr;
    EXPECT_EQ(log_.Errors().size(), 1u);
    EXPECT_EQ(engine_->SceneRoot().ChildCount(), 0u);
}

// Destroys its node from Awake, at once or deferred.
struct GoesWhenWoken : Behaviour {
    explicit GoesWhenWoken(bool immediate) : immediate(immediate) {}
    bool immediate;
    // Runs inside AddComponent, so the node asks for its own end while that call is still working
    // on it.
    void Awake() override {
        if (immediate)
            Node::DestroyImmediate(node());
        else
            Node::Destroy(node());
    }
};
// From OnDestroy, destroys another node of the tree going with it, the deferred way.
struct TidiesUp : Behaviour {
    Node* other = nullptr;
    void OnDestroy() override { Node::Destroy(other); }
};

TEST_F(LifecycleTest, DestroyFromLifecycleCallbacks) {
    for (const bool immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate from Awake" : "Destroy from Awake");
        log_.lines.clear();
        Node* n = canvas_->CreateChild("Waking");
        engine::Weak<Node> ref(n);
        n->AddComponent<GoesWhenWoken>(immediate);
        // Holds both ways: even the immediate form leaves the node in place until AddComponent has
        // returned, and the next frame removes it.
        EXPECT_TRUE(ref) << "not pulled from under the callback that woke it";
        Frames(1);
        EXPECT_FALSE(ref);
        // The immediate form is refused with one error; the deferred one is a normal request and
        // logs nothing.
        ASSERT_EQ(log_.Errors().size(), immediate ? 1u : 0u);
        if (immediate) {
            EXPECT_NE(log_.Errors()[0].find("Waking"), std::string::npos) << log_.Errors()[0];
        }
    }
    // A deferred Destroy from OnDestroy is what it should be: quiet.
    log_.lines.clear();
    Node* root = canvas_->CreateChild("Root");
    Node* other = root->CreateChild("Other");
    // The target is set after AddComponent returns, which is early enough because it is first read
    // in OnDestroy. By then the target is itself being destroyed with the root.
    root->CreateChild("Tidy")->AddComponent<TidiesUp>()->other = other;
    Node::Destroy(root);
    Frames(1);
    EXPECT_TRUE(log_.Errors().empty());
    EXPECT_EQ(canvas_->ChildCount(), 0u);
}

// The text is kept as a bare pointer across the wait, so callers pass string literals, which last
// as long as the program.
Routine FailsAfterAFrame(const char* what) {
    co_await NextFrame();
    throw std::runtime_error(what);
}
Routine FailsAtOnce() {
    throw std::out_of_range("no such key");
    // Not reached, but a co_return makes the function a coroutine. Without it the exception would
    // leave the plain call instead of being raised inside a routine.
    co_return;
}
Routine CatchesSubFailure(Trace* trace, bool atOnce) {
    try {
        if (atOnce)
            co_await FailsAtOnce();
        else
            co_await FailsAfterAFrame("sub failed");
        // Must stay out of the trace: the failure has to arrive at the co_await and jump straight
        // to the handler.
        trace->push_back("carried on");
    } catch (const std::exception& e) {
        trace->push_back(std::string("caught ") + e.what());
    }
}
Routine BuildsInTwoSteps(Trace* trace) {
    co_await FailsAfterAFrame("first half failed");
    trace->push_back("second half built on a failed first");
}
Routine AwaitsAFailingRoutine(RoutineHandle other, Trace* trace) {
    co_await other;
    trace->push_back("went on after the routine it awaited failed");
}

TEST_F(LifecycleTest, FailureOfAnAwaitedRoutineIsRethrownIntoTheAwaitingOne) {
    Trace trace;
    auto* host = canvas_->CreateChild("Host")->AddComponent<Hooks>();
    RoutineHandle later = host->StartRoutine(CatchesSubFailure(&trace, false));
    RoutineHandle atOnce = host->StartRoutine(CatchesSubFailure(&trace, true));
    RoutineHandle builder = host->StartRoutine(BuildsInTwoSteps(&trace), "builder");
    RoutineHandle other = host->StartRoutine(FailsAfterAFrame("other failed"), "other");
    RoutineHandle awaiting = host->StartRoutine(AwaitsAFailingRoutine(other, &trace), "awaiting");
    Frames(3);
    // The immediate failure comes first, during StartRoutine; the other needs one frame. The lines
    // after the two uncaught awaits are absent.
    EXPECT_EQ(trace, (Trace{"caught no such key", "caught sub failed"}));
    EXPECT_EQ(later.Status(), RoutineStatus::Succeeded) << "it handled the failure";
    EXPECT_EQ(atOnce.Status(), RoutineStatus::Succeeded);
    EXPECT_EQ(builder.Status(), RoutineStatus::Failed);
    EXPECT_EQ(other.Status(), RoutineStatus::Failed);
    EXPECT_EQ(awaiting.Status(), RoutineStatus::Failed);
    // Each failure is logged once, by the routine it ended in, naming where it came from.
    auto errors = log_.Errors();
    // Three routines end as failed but two lines are logged: the failure of "other" passes on to
    // "awaiting", which reports it.
    ASSERT_EQ(errors.size(), 2u);
    std::sort(errors.begin(), errors.end());  // "awaiting" before "builder"
    EXPECT_NE(errors[0].find("\"awaiting\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("\"other\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("other failed"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("\"builder\""), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("first half failed"), std::string::npos) << errors[1];

    // Awaiting a routine that has already failed fails too.
    log_.lines.clear();
    // The awaited routine is long over, so this one fails within StartRoutine, without a frame.
    RoutineHandle late = host->StartRoutine(AwaitsAFailingRoutine(other, &trace), "late");
    EXPECT_EQ(late.Status(), RoutineStatus::Failed);
    EXPECT_EQ(log_.Errors().size(), 1u);
    EXPECT_EQ(trace.size(), 2u);
}

// Lives at the same address every time, as a new object often does where an old one died.
struct SameAddress : Behaviour {
    // Hands out the same static buffer each time, so one object of this type may live at a time.
    // The size check throws instead of letting an object run past the buffer.
    static void* operator new(std::size_t size) {
        if (size > sizeof(slot)) throw std::bad_alloc();
        return slot;
    }
    // The buffer is static, so there is nothing to give back.
    static void operator delete(void*) noexcept {}
    alignas(std::max_align_t) static inline unsigned char slot[1024];
};
// Asks another behaviour of its node for a delayed call while both go.
struct AsksLate : Behaviour {
    Behaviour* other = nullptr;
    void OnDestroy() override {
        other->Invoke("late", 0.1f, [] {});
    }
};
// Resumes after a frame, destroys its own host and puts a new behaviour at the host's address. The
// await that follows must see that the host is gone and not start the child.
Routine DestroysItsHostThenAwaits(Behaviour* host, Node* scene, Behaviour** next, Trace* trace,
                                  engine::Engine* e) {
    co_await NextFrame();
    Node::DestroyImmediate(host->node());
    *next = scene->CreateChild("Next")->AddComponent<SameAddress>();
    co_await Child(trace, 1, e);
    trace->push_back("went on without its host");
}

// If calls and routines were filed under a bare address, the new object would inherit those of the
// dead one. Both parts check that it does not: first with a delayed call requested during
// destruction, then with a routine that outlives its host for a moment.
TEST_F(LifecycleTest, RoutinesAndDelayedCallsBelongToTheObjectNotToItsAddress) {
    Trace trace;
    Node* first = canvas_->CreateChild("First");
    Behaviour* old = first->AddComponent<SameAddress>();
    // Both behaviours sit on one node, so the request for "late" is made while that node is being
    // destroyed.
    first->AddComponent<AsksLate>()->other = old;
    const void* address = old;
    Node::DestroyImmediate(first);
    Behaviour* second = canvas_->CreateChild("Second")->AddComponent<SameAddress>();
    // Without the same address the check below would prove nothing.
    ASSERT_EQ(static_cast<const void*>(second), address);
    EXPECT_FALSE(second->IsInvoking("late")) << "a call asked of the old object is not the new one's";
    // Frees the shared buffer before the third object is built in it.
    Node::DestroyImmediate(second->node());

    Behaviour* third = canvas_->CreateChild("Third")->AddComponent<SameAddress>();
    Behaviour* next = nullptr;
    int runningOnNext = -1;
    auto* bystander = canvas_->CreateChild("Bystander")->AddComponent<Hooks>();
    RoutineHandle h =
        third->StartRoutine(DestroysItsHostThenAwaits(third, canvas_, &next, &trace, engine_.get()));
    // 0.01 s is less than a frame of 1/60 s, so the call is due in the first frame. The pointer is
    // read when the call runs, and the -1 from above would show that it did not.
    bystander->Invoke("check", 0.01f, [&] { runningOnNext = engine_->Routines().RunningCount(next); });
    Frames(3);
    ASSERT_EQ(static_cast<const void*>(next), address);
    EXPECT_EQ(runningOnNext, 0) << "no routine of the dead host is counted as the new one's";
    // Covers the child's own line as well: had it been started, it would have written "child
    // done".
    EXPECT_TRUE(trace.empty()) << "the sub-routine of a routine whose host is gone never starts";
    EXPECT_EQ(h.Status(), RoutineStatus::Aborted);
}

Routine HidesItsHost(Behaviour* host) {
    // Switching the host off stops the routine that is just awaiting this one, before this one has
    // reached its first wait.
    host->node()->SetActive(false);
    co_await NextFrame();
}
Routine AwaitsHider(Behaviour* host, Trace* trace) {
    co_await HidesItsHost(host);
    trace->push_back("went on after its host was disabled");
}

TEST_F(LifecycleTest, RoutineStoppedWhileItStartsASubRoutine) {
    Trace trace;
    auto* host = canvas_->CreateChild("Host")->AddComponent<Hooks>();
    // The host goes inactive while StartRoutine is still running, so the routine is stopped in the
    // middle of its own start.
    RoutineHandle h = host->StartRoutine(AwaitsHider(host, &trace));
    Frames(2);
    EXPECT_EQ(h.Status(), RoutineStatus::Aborted);
    EXPECT_TRUE(trace.empty());
}

TEST_F(LifecycleTest, DelayedCallsByName) {
    Trace trace;
    auto* host = canvas_->CreateChild("Host")->AddComponent<Hooks>();
    auto* gone = canvas_->CreateChild("Gone")->AddComponent<Hooks>();
    int repeats = 0;
    std::function<void()> repeat = [&] {
        // Asks for itself again under the same name until the third run, so the calls fall due
        // about 0.1, 0.2 and 0.3 s after the start.
        if (++repeats < 3) host->Invoke("repeat", 0.1f, repeat);
    };
    host->Invoke("a", 0.25f, [&] { trace.push_back("a" + FrameTag()); });
    host->Invoke("b", 0.25f, [&] { trace.push_back("b"); });
    host->Invoke("c", 0.5f, [&] { trace.push_back("c" + FrameTag()); });
    host->Invoke("repeat", 0.1f, repeat);
    // Shares the name "a" with a call of the other host. Destroying this host has to drop this
    // call and leave the other one to run.
    gone->Invoke("a", 0.1f, [&] { trace.push_back("from a destroyed host"); });
    // Two calls due in one frame: the first cancels the second.
    host->Invoke("canceller", 0.2f, [&] { host->CancelInvoke("cancelled"); });
    // Due at the same moment as the canceller but asked for later, so it has to be dropped even
    // though its time has come.
    host->Invoke("cancelled", 0.2f, [&] { trace.push_back("cancelled call ran"); });
    EXPECT_TRUE(host->IsInvoking("a"));
    host->CancelInvoke("b");
    EXPECT_FALSE(host->IsInvoking("b"));
    Node::Destroy(gone->node());

    // At 1/60 s a frame, 0.25 s is frame 15 and 0.5 s is frame 30: 16 frames reach "a" but not
    // "c", and 16 more reach "c".
    Frames(16);
    EXPECT_EQ(trace, Trace{"a @15"});
    EXPECT_FALSE(host->IsInvoking("a"));
    EXPECT_TRUE(host->IsInvoking("c"));
    Frames(16);
    EXPECT_EQ(trace, (Trace{"a @15", "c @30"}));
    EXPECT_EQ(repeats, 3);
}

// Game code failing inside any callback: one log line, only that operation is abandoned.
struct ThrowCase {
    const char* where;
    // Sets up one failure, using the host, the scene node or the engine. It throws within the four
    // frames that follow.
    std::function<void(Hooks* host, Node* scene)> arrange;
    const char* logged;  // part of the log line naming the callback
};

// The line break in the message is deliberate: the test requires the log entry to stay on one
// line.
Routine ThrowsAfterAFrame() {
    co_await NextFrame();
    throw std::runtime_error("boom\nsecond line");
}

TEST_F(LifecycleTest, ExceptionInGameCodeIsLoggedOnceAndTheLoopGoesOn) {
    const ThrowCase cases[] = {
        {"update",
         [](Hooks* host, Node*) {
             host->onUpdate = [thrown = false]() mutable {
                 // exchange returns the old value, so the first update throws and later ones
                 // return. Throwing each time would log four errors instead of one.
                 if (std::exchange(thrown, true)) return;
                 throw std::runtime_error("boom\nsecond line");
             };
         },
         "Update of"},
        {"start",
         [](Hooks* host, Node*) { host->onStart = [] { throw std::out_of_range("boom\nsecond line"); }; },
         "Start of"},
        {"routine step", [](Hooks* host, Node*) { (void)host->StartRoutine(ThrowsAfterAFrame(), "thrower"); },
         "\"thrower\""},
        {"delayed call",
         [](Hooks* host, Node*) {
             host->Invoke("later", 0.01f, [] { throw std::runtime_error("boom\nsecond line"); });
         },
         "\"later\""},
        {"button handler",
         [this](Hooks*, Node* scene) {
             // The panel covers 50 by 50 pixels from the top left corner, so a press and release
             // at (25, 25) hit its middle and count as a click.
             auto* button = Panel(scene, "Button", 0, 0, 50, 50)->node()->AddComponent<engine::Button>();
             button->onClick.AddListener([] { throw std::runtime_error("boom\nsecond line"); });
             engine_->PostPointer(engine::PointerAction::Down, 25, 25);
             engine_->PostPointer(engine::PointerAction::Up, 25, 25);
         },
         "listener"},
        {"posted call",
         [this](Hooks*, Node*) { engine_->Post([] { throw std::runtime_error("boom\nsecond line"); }); },
         "posted call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        log_.lines.clear();
        Node* scene = canvas_->CreateChild(std::string("Scene ") + c.where);
        // The scene node fills the canvas, so the panel's position inside it is also its position
        // on the screen.
        scene->SetStretch();
        auto* host = scene->CreateChild("Host")->AddComponent<Hooks>();
        auto* bystander = scene->CreateChild("Bystander")->AddComponent<Hooks>();
        c.arrange(host, scene);
        Frames(4);

        const auto errors = log_.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find('\n'), std::string::npos) << "one line: " << errors[0];
        // Four frames, four updates: a failure next to it must not cost the bystander any.
        EXPECT_EQ(bystander->updates, 4);
        // Includes the update that threw, as the counter goes up before the hook runs. In the
        // Start case it also shows that the failed Start did not hold back the first Update.
        EXPECT_EQ(host->updates, 4) << "the failing behaviour goes on too";
        Node::Destroy(scene);
        // Lets the deferred destruction happen, so the next case starts without this one's host
        // and button.
        Frames(1);
    }
}

}  // namespace
