/*
 * Feeds the iOS proxy the JSON messages it receives and checks which callback slot hears each one,
 * with which arguments, and what is logged. A message is first decoded from a JSON array into text
 * values, then handed to the matching static slot of the SDK base class in that slot's own
 * argument order. Incomplete or malformed messages and those with an empty slot are dropped. The
 * slots are shared by the whole process, so the fixture empties them before and after each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ads/TovikSDKBase.h"
#include "ads/TovikSDKIOSProxy.h"
#include "unit/ads/LogCapture.h"

namespace {

// One decoding case: the message, the least number of values it must hold, the texts expected
// after padding, and whether the message had enough values.
struct Decoded {
    const char* json;
    int min;
    std::vector<std::string> values;
    bool complete;
};

TEST(TovikSDKIOSProxyTest, DecodesValuesToTextAndPadsShortMessages) {
    // The minimum is not a limit: four values for a minimum of two are all kept, while one value
    // for a minimum of three is filled up with empty texts and marked incomplete. An object or
    // broken JSON gives nothing but padding. The large integers lie on both sides of the signed
    // 64-bit limit, and 1e300 must come out as a 1 followed by 300 zeros.
    const Decoded cases[] = {
        {R"(["id1","rewardVideo"])", 2, {"id1", "rewardVideo"}, true},
        {R"(["a","b","c","d"])", 2, {"a", "b", "c", "d"}, true},
        {R"([7, -3, 2.5])", 3, {"7", "-3", "2.5"}, true},
        {R"([true, false])", 2, {"True", "False"}, true},
        // Numbers in plain decimal, never negative for large unsigned ones, never in exponent form.
        {R"([18446744073709551615, 9223372036854775808, 9223372036854775807, -9223372036854775808])",
         4,
         {"18446744073709551615", "9223372036854775808", "9223372036854775807", "-9223372036854775808"},
         true},
        {R"([1e20, 1.5e-7, -2.5E+3, 100.0, 0.0, 1e300])",
         6,
         {"100000000000000000000", "0.00000015", "-2500", "100", "0", "1" + std::string(300, '0')},
         true},
        {R"(["only"])", 3, {"only", "", ""}, false},
        {"[]", 2, {"", ""}, false},
        {"not json", 2, {"", ""}, false},
        {R"({"id":"x"})", 1, {""}, false},
        {"", 1, {""}, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so the check fails if DecodeArgs never
        // writes the flag.
        bool complete = !c.complete;
        EXPECT_EQ(TovikSDKIOSProxy::DecodeArgs(c.json, c.min, &complete), c.values) << c.json;
        EXPECT_EQ(complete, c.complete) << c.json;
    }
}

TEST(TovikSDKIOSProxyTest, LogsMissingValuesAndInvalidDataDifferently) {
    {
        LogCapture log;
        // The flag argument is optional; without it the log is the only sign of a short message.
        TovikSDKIOSProxy::DecodeArgs("[]", 2);
        EXPECT_TRUE(log.Has("Missing one or more values: [] (expected 2)"));
        EXPECT_FALSE(log.Has("Invalid JSON data: []"));
    }
    {
        LogCapture log;
        TovikSDKIOSProxy::DecodeArgs("{oops", 2);
        // Comparing the whole list also shows that broken JSON is not reported a second time as
        // missing values.
        EXPECT_EQ(log.lines, std::vector<std::string>{"Invalid JSON data: {oops"});
    }
}

// Handlers in these tests refer to local variables of the test body, so TearDown must empty the
// slots before anything could call them again.
class IOSMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { TovikSDKBase::ClearSlots(); }
    void TearDown() override { TovikSDKBase::ClearSlots(); }
    TovikSDKIOSProxy proxy;
    std::vector<std::string> calls;
};

TEST_F(IOSMessagesTest, WellFormedMessagesReachTheirSlotsWithArgumentsReordered) {
    // Messages carry the placement id first, but this slot takes the advert type first:
    // ["p1","banner"] must arrive as "load banner p1".
    TovikSDKBase::onAdload = [&](const std::string& type, const std::string& id) {
        calls.push_back("load " + type + " " + id);
    };
    TovikSDKBase::onReward = [&](const std::string& id, const std::string& extra) {
        calls.push_back("reward " + id + " [" + extra + "]");
    };
    TovikSDKBase::onError = [&](const std::string& type, const std::string& m) {
        calls.push_back("error " + type + " " + m);
    };
    TovikSDKBase::onClosed = [&](const std::string& type, const std::string& id, const std::string& extra) {
        calls.push_back("closed " + type + " " + id + " [" + extra + "]");
    };
    TovikSDKBase::onClicked = [&](const std::string& type, const std::string& id) {
        calls.push_back("click " + type + " " + id);
    };
    TovikSDKBase::TovikInitListener = [&](bool ok, const std::string& m) {
        calls.push_back(std::string("init ") + (ok ? "ok " : "failed ") + m);
    };
    TovikSDKBase::onFeedback = [&](bool ok, const std::string& m) {
        calls.push_back(std::string("feedback ") + (ok ? "ok " : "failed ") + m);
    };

    LogCapture log;
    proxy.EmitAdLoadedEvent(R"(["p1","banner"])");
    // The extra data may be missing: one value is enough for a reward, and the slot then gets an
    // empty text, shown as "[]" in the list.
    proxy.EmitVideoRewardEvent(R"(["p2"])");
    // Three values come in but the slot takes two: the placement id p3 is dropped, and type and
    // message are passed on.
    proxy.EmitAdErrorEvent(R"(["p3","splash","no fill"])");
    proxy.EmitAdClosedEvent(R"(["p4","interstitial"])");
    proxy.EmitAdClickedEvent(R"(["p5","rewardVideo"])");
    proxy.EmitSdkInitEvent(R"(["true","ready"])");
    // Only the JSON string "true" is a success: the boolean becomes the text "True".
    proxy.EmitSdkInitEvent(R"([true,"bool"])");
    proxy.EmitSendFeedbackEvent(R"(["false","offline"])");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"load banner p1", "reward p2 []", "error splash no fill",
                                        "closed interstitial p4 []", "click rewardVideo p5", "init ok ready",
                                        "init failed bool", "feedback failed offline"}));
    // The trace line holds the message as received, before any decoding.
    EXPECT_TRUE(log.Has(R"([INFO][TovikSDKIOSProxy EmitAdLoadedEvent] json:["p1","banner"])"));
}

TEST_F(IOSMessagesTest, MalformedMessagesAreLoggedAndCallNothing) {
    int reached = 0;
    TovikSDKBase::onAdload = [&](const std::string&, const std::string&) { ++reached; };
    TovikSDKBase::onReward = [&](const std::string&, const std::string&) { ++reached; };
    TovikSDKBase::TovikInitListener = [&](bool, const std::string&) { ++reached; };
    LogCapture log;
    // Each call is unusable in its own way: an empty array, text that is not JSON, a reward
    // without an id, and an init message with one of its two values. The padding that decoding
    // adds must not be passed on as if it were real data.
    proxy.EmitAdLoadedEvent("[]");
    proxy.EmitVideoRewardEvent("reward please");
    proxy.EmitVideoRewardEvent("[]");
    proxy.EmitSdkInitEvent(R"(["true"])");
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(log.Has("Missing one or more values: [] (expected 2)"));
    EXPECT_TRUE(log.Has("Invalid JSON data: reward please"));
    EXPECT_TRUE(log.Has(R"(Missing one or more values: ["true"] (expected 2))"));
}

// A reward pays out: only a message whose placement id is a non-empty string reaches the slot.
TEST_F(IOSMessagesTest, ARewardWithoutAPlacementIdReachesNoSlot) {
    int rewards = 0;
    TovikSDKBase::onReward = [&](const std::string&, const std::string&) { ++rewards; };
    // Decoding would turn 0 into "0" and true into "True", both non-empty texts, so the id has to
    // be judged by its JSON type and not by the decoded text. In the last case a valid string
    // follows a null id and must not take its place.
    for (const char* json :
         {R"([""])", "[null]", "[0]", "[true]", R"([["p"]])", R"([{"id":"p"}])", R"([null,"p"])"}) {
        LogCapture log;
        proxy.EmitVideoRewardEvent(json);
        EXPECT_EQ(rewards, 0) << json;
        EXPECT_TRUE(log.Has(std::string("Invalid reward message: ") + json +
                            " (the placement id is not a non-empty string)"))
            << json;
    }
    // The same proxy still accepts a good message after the bad ones, and a null in the second
    // position does not spoil a valid id.
    proxy.EmitVideoRewardEvent(R"(["p2",null])");
    EXPECT_EQ(rewards, 1) << "values after the id do not matter";
}

// Each message whose slot is empty is dropped: no other slot hears it, nothing throws, and it is
// not kept for a handler installed later.
TEST_F(IOSMessagesTest, EmptySlotsDropMessages) {
    using Emit = void (TovikSDKIOSProxy::*)(const std::string&);
    // One row for each of the seven messages, pairing it with the slot it belongs to.
    const struct {
        Emit emit;
        const char* json;
        std::function<void()> empty;  // clears the slot this message is meant for
    } cases[] = {
        {&TovikSDKIOSProxy::EmitAdLoadedEvent, R"(["p","banner"])", [] { TovikSDKBase::onAdload = nullptr; }},
        {&TovikSDKIOSProxy::EmitVideoRewardEvent, R"(["p"])", [] { TovikSDKBase::onReward = nullptr; }},
        {&TovikSDKIOSProxy::EmitAdErrorEvent, R"(["p","splash","no fill"])",
         [] { TovikSDKBase::onError = nullptr; }},
        {&TovikSDKIOSProxy::EmitAdClosedEvent, R"(["p","rewardVideo"])",
         [] { TovikSDKBase::onClosed = nullptr; }},
        {&TovikSDKIOSProxy::EmitAdClickedEvent, R"(["p","banner"])",
         [] { TovikSDKBase::onClicked = nullptr; }},
        {&TovikSDKIOSProxy::EmitSdkInitEvent, R"(["true","ready"])",
         [] { TovikSDKBase::TovikInitListener = nullptr; }},
        {&TovikSDKIOSProxy::EmitSendFeedbackEvent, R"(["true","sent"])",
         [] { TovikSDKBase::onFeedback = nullptr; }},
    };
    int heard = 0;
    // Every slot counts into the same variable, so a message that lands in any of them is noticed.
    // onClosed takes three texts and needs a handler of its own.
    auto fillEverySlot = [&] {
        auto two = [&](const std::string&, const std::string&) { ++heard; };
        auto flag = [&](bool, const std::string&) { ++heard; };
        TovikSDKBase::onAdload = two;
        TovikSDKBase::onReward = two;
        TovikSDKBase::onError = two;
        TovikSDKBase::onClosed = [&](const std::string&, const std::string&, const std::string&) { ++heard; };
        TovikSDKBase::onClicked = two;
        TovikSDKBase::TovikInitListener = flag;
        TovikSDKBase::onFeedback = flag;
    };
    for (const auto& c : cases) {
        heard = 0;
        fillEverySlot();
        // All slots are filled first and then just this one is emptied, so a message sent on to
        // another handler would raise the count.
        c.empty();
        LogCapture log;
        EXPECT_NO_THROW((proxy.*c.emit)(c.json)) << c.json;
        EXPECT_EQ(heard, 0) << c.json << " reached another slot";
        // A dropped message leaves its usual trace line and no warning or error besides.
        EXPECT_EQ(log.lines.size(), 1u) << c.json << ": only its trace line";
        // A handler installed afterwards does not hear the dropped message.
        fillEverySlot();
        EXPECT_EQ(heard, 0) << c.json;
    }
}

}  // namespace
