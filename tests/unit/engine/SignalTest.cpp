/*
 * Checks when a listener stops being called: once its owner is destroyed, once its connection is
 * cut or leaves scope, and once the signal is gone. The listeners count into local variables, so
 * one that outlives its owner shows up as a wrong count. A running scene is needed because
 * deferred destruction and posted calls take effect when Frames runs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/Signal.h"

namespace {

// A widget that listens to a signal and is destroyed without removing itself.
class Listening : public engine::Behaviour {
public:
    int* calls = nullptr;
    void Hook(engine::Signal<int>& s) {
        s.AddListener(this, [this](int v) { *calls += v; });
    }
};

class SignalTest : public enginetest::HeadlessScene {};

TEST_F(SignalTest, AListenerBoundToABehaviourEndsWithIt) {
    engine::Signal<int> clicked;
    int calls = 0;
    engine::Node* node = canvas_->CreateChild("Widget");
    auto* widget = node->AddComponent<Listening>();
    widget->calls = &calls;
    widget->Hook(clicked);
    clicked.Invoke(1);
    EXPECT_EQ(calls, 1);

    engine::Node::Destroy(node);
    // Destroy only marks the node; the frame carries it out.
    Frames(1);
    clicked.Invoke(1);
    EXPECT_EQ(calls, 1) << "the destroyed widget was called";
    EXPECT_EQ(clicked.Count(), 0u);
}

TEST_F(SignalTest, AListenerWhoseOwnerDiesDuringTheCallIsSkipped) {
    engine::Signal<> fired;
    int second = 0;
    engine::Node* owner = canvas_->CreateChild("Owner");
    // Added first, so it runs first and removes the second listener's owner while Invoke is still
    // under way.
    fired.AddListener([&] { engine::Node::DestroyImmediate(owner); });
    fired.AddListener(owner, [&] { ++second; });
    fired.Invoke();
    EXPECT_EQ(second, 0);
}

TEST_F(SignalTest, ConnectionsDisconnectAndOutliveTheirSignal) {
    int calls = 0;
    auto signal = std::make_unique<engine::Signal<>>();
    {
        engine::ScopedConnection scoped = signal->Connect([&] { ++calls; });
        EXPECT_TRUE(scoped.Connected());
        signal->Invoke();
    }
    signal->Invoke();
    EXPECT_EQ(calls, 1) << "the scoped connection ended its listener";

    engine::Connection kept = signal->Connect([&] { ++calls; });
    engine::Signal<> copy = *signal;
    // Cuts the original's listener only; the copy's one raises calls from 1 to 2.
    kept.Disconnect();
    copy.Invoke();
    EXPECT_EQ(calls, 2) << "a copy keeps its own listeners";
    engine::ScopedConnection late = signal->Connect([&] { ++calls; });
    signal.reset();
    EXPECT_FALSE(late.Connected());
    late.Disconnect();  // the signal is gone: nothing to do, nothing to crash
}

TEST_F(SignalTest, BindToDropsCallsOnceTheOwnerIsGone) {
    int calls = 0;
    engine::Node* owner = canvas_->CreateChild("Owner");
    auto call = engine::BindTo(owner, [&] { ++calls; });
    engine_->Post(call);
    Frames(1);
    // Posted while the owner lives but run after its death, so calls stays 1.
    engine_->Post(call);
    engine::Node::DestroyImmediate(owner);
    Frames(1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
