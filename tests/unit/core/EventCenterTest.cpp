/*
 * Tests the static event bus: adding, removing and broadcasting on one event, with listeners of
 * matching and differing signatures. The fixture's two Listener objects record what reaches them,
 * and a log sink collects the lines the bus writes. The listener table belongs to the process and
 * not to a test, so SetUp demands that the event has no entry and TearDown takes out what the test
 * left. A signature mismatch surfaces as EventCenterError, while removing from an unknown event is
 * merely logged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventCenter.h"
#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace {

// OnBool stores the argument and OnOther its negation, so the order of the entries in got shows
// which handler ran first. OnNone takes no argument and serves as the differing signature.
struct Listener {
    std::vector<bool> got;
    int plain = 0;
    void OnBool(bool v) { got.push_back(v); }
    void OnOther(bool v) { got.push_back(!v); }
    void OnNone() { ++plain; }
};

class EventCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetSink([this](engine::LogLevel, std::string_view line) { log.emplace_back(line); });
        // A count of -1 means the event has no entry in the table.
        ASSERT_EQ(EventCenter::ListenerCount(EventType::Music), -1)
            << "a previous test left listeners behind";
    }
    void TearDown() override {
        // Leave the process-wide table as we found it.
        for (int i = 0; i < 8 && EventCenter::ListenerCount(EventType::Music) > 0; ++i) {
            // RemoveListener throws when the signature differs from the stored one, so a list of
            // OnNone handlers lands in the catch. A listener added twice needs another pass, and
            // the limit of 8 ends the loop if one is left that none of these calls match.
            try {
                EventCenter::RemoveListener(EventType::Music, &a, &Listener::OnBool);
                EventCenter::RemoveListener(EventType::Music, &a, &Listener::OnOther);
                EventCenter::RemoveListener(EventType::Music, &b, &Listener::OnBool);
            } catch (const EventCenterError&) {
                EventCenter::RemoveListener(EventType::Music, &a, &Listener::OnNone);
            }
        }
        // The sink's lambda holds this, and the removals above may still log, so it is dropped
        // last.
        engine::Log::SetSink({});
    }
    Listener a, b;
    std::vector<std::string> log;
};

TEST_F(EventCenterTest, BroadcastCallsListenersInOrderAddedWithTheSameArgument) {
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnBool);
    EventCenter::AddListener(EventType::Music, &b, &Listener::OnBool);
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnOther);
    EventCenter::Broadcast(EventType::Music, true);
    // a hears true from OnBool and then !true from OnOther; the reverse order would give {false,
    // true}.
    EXPECT_EQ(a.got, (std::vector<bool>{true, false}));
    EXPECT_EQ(b.got, (std::vector<bool>{true}));
}

TEST_F(EventCenterTest, BroadcastWithoutListenersDoesNothing) {
    EXPECT_NO_THROW(EventCenter::Broadcast(EventType::Music, true));
    EXPECT_NO_THROW(EventCenter::Broadcast(EventType::Music));
}

TEST_F(EventCenterTest, AddingAnotherSignatureRaisesAndLeavesTheListAsItWas) {
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnNone);
    try {
        EventCenter::AddListener(EventType::Music, &a, &Listener::OnBool);
        FAIL() << "expected the adding error";
    } catch (const EventCenterError& e) {
        const std::string msg = e.what();
        // With position 0, rfind can match just at the start, so this is a prefix check.
        EXPECT_EQ(msg.rfind("尝试为事件Music添加不同类型的委托，当前事件所对应委托是", 0), 0u) << msg;
        EXPECT_NE(msg.find("要添加的委托类型为"), std::string::npos);
        EXPECT_NE(msg.find("bool"), std::string::npos) << "the new signature is named";
    }
    EXPECT_EQ(EventCenter::ListenerCount(EventType::Music), 1);
    EventCenter::Broadcast(EventType::Music);
    EXPECT_EQ(a.plain, 1);
}

TEST_F(EventCenterTest, BroadcastWithAnotherSignatureRaises) {
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnBool);
    try {
        EventCenter::Broadcast(EventType::Music);
        FAIL() << "expected the broadcast error";
    } catch (const EventCenterError& e) {
        EXPECT_STREQ(e.what(), "广播事件错误：事件Music对应的委托有不同类型");
    }
    EXPECT_TRUE(a.got.empty());
}

TEST_F(EventCenterTest, RemovingWithAFreshHandleRemovesTheLastOccurrence) {
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnBool);
    EventCenter::AddListener(EventType::Music, &b, &Listener::OnBool);
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnBool);
    // This Delegate is built anew, so the match rests on target and method, not on the handle's
    // identity. Three adds less one removal leave 2.
    EventCenter::RemoveListener(EventType::Music, Delegate<bool>(&a, &Listener::OnBool));
    EventCenter::Broadcast(EventType::Music, true);
    // a was first and b second; the later a went.
    EXPECT_EQ(a.got.size(), 1u);
    EXPECT_EQ(b.got.size(), 1u);
    EXPECT_EQ(EventCenter::ListenerCount(EventType::Music), 2);
}

TEST_F(EventCenterTest, RemovingTheOnlyListenerRemovesTheEntry) {
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnBool);
    EventCenter::RemoveListener(EventType::Music, &a, &Listener::OnBool);
    EXPECT_EQ(EventCenter::ListenerCount(EventType::Music), -1);
    EXPECT_NO_THROW(EventCenter::Broadcast(EventType::Music, true));
    EXPECT_TRUE(a.got.empty());
}

TEST_F(EventCenterTest, RemovingFromAnUnknownEventLogsAndChangesNothing) {
    EventCenter::RemoveListener(EventType::Music, &a, &Listener::OnBool);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "移除监听错误：没有事件码Music");
    EXPECT_EQ(EventCenter::ListenerCount(EventType::Music), -1);
}

TEST_F(EventCenterTest, RemovingAnotherSignatureRaisesAndKeepsTheList) {
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnBool);
    EXPECT_THROW(EventCenter::RemoveListener(EventType::Music, &a, &Listener::OnNone), EventCenterError);
    EXPECT_EQ(EventCenter::ListenerCount(EventType::Music), 1);
}

TEST_F(EventCenterTest, AListenerThatThrowsEndsTheBroadcast) {
    struct Thrower {
        void On(bool) { throw std::runtime_error("boom"); }
    } t;
    EventCenter::AddListener(EventType::Music, &t, &Thrower::On);
    EventCenter::AddListener(EventType::Music, &a, &Listener::OnBool);
    EXPECT_THROW(EventCenter::Broadcast(EventType::Music, true), std::runtime_error);
    EXPECT_TRUE(a.got.empty());
    // t is a local that TearDown cannot name, so it must leave the list before it goes out of
    // scope.
    EventCenter::RemoveListener(EventType::Music, &t, &Thrower::On);
}

// A behaviour that listens to the bus and is destroyed without removing itself.
class MusicListener : public engine::Behaviour {
public:
    // Static, so the count can still be read after the instance is destroyed.
    static inline int heard = 0;
    void Awake() override { EventCenter::AddListener(EventType::Music, this, &MusicListener::OnMusic); }
    void OnMusic(bool) { ++heard; }
};

TEST_F(EventCenterTest, AListenerThatIsABehaviourEndsWithIt) {
    engine::Engine eng(engine::EngineConfig::Headless(64, 64));
    engine::Node* node = eng.SceneRoot().CreateChild("Music");
    node->AddComponent<MusicListener>();
    MusicListener::heard = 0;
    EventCenter::Broadcast(EventType::Music, true);
    EXPECT_EQ(MusicListener::heard, 1);

    // Nothing calls RemoveListener here: heard staying at 1 shows that destroying the behaviour is
    // enough to end its listening.
    engine::Node::DestroyImmediate(node);
    EventCenter::Broadcast(EventType::Music, false);
    EXPECT_EQ(MusicListener::heard, 1) << "the destroyed behaviour was called";
    EXPECT_EQ(EventCenter::ListenerCount(EventType::Music), -1) << "its entry is gone";
}

}  // namespace
