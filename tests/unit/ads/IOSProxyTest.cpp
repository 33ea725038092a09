/*
 * Feeds TovikSDKIOSProxy the JSON texts that carry SDK events, and checks what reaches the
 * TovikSDKBase slots and the log. DecodeArgs turns an array into strings and pads it to a minimum
 * length. Each Emit method takes one such text and passes its values to the matching slot, or logs
 * the problem and calls nothing when required values are missing. The slots are static, so the
 * fixture empties them around each test and a test fills just those it watches.
 */
#include <gtest/gtest.h>

#include "ads/TovikSDKBase.h"
#include "ads/TovikSDKIOSProxy.h"
#include "unit/ads/LogCapture.h"

namespace {

// One row of the table: the input, the least number of values asked for, the texts expected after
// padding, and whether the input itself held enough of them.
struct Decoded {
    const char* json;
    int min;
    std::vector<std::string> values;
    bool complete;
};

// Values beyond the minimum are kept: four with a minimum of 2 stay four. Too few are filled up
// with empty strings, so one value with a minimum of 3 gives "only", "", "". Broken text, or an
// object in place of an array, counts as no values and is padded the same way, so positions below
// the minimum can be read without a check.
TEST(TovikSDKIOSProxy, DecodesValuesToTextAndPadsShortMessages) {
    const Decoded cases[] = {
        {R"(["id1","rewardVideo"])", 2, {"id1", "rewardVideo"}, true},
        {R"(["a","b","c","d"])", 2, {"a", "b", "c", "d"}, true},
        {R"([7, -3, 2.5])", 3, {"7", "-3", "2.5"}, true},
        {R"([true, false])", 2, {"True", "False"}, true},
        {R"(["only"])", 3, {"only", "", ""}, false},
        {"[]", 2, {"", ""}, false},
        {"not json", 2, {"", ""}, false},
        {R"({"id":"x"})", 1, {""}, false},
        {"", 1, {""}, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a call that never wrote the flag would
        // fail.
        bool complete = !c.complete;
        EXPECT_EQ(TovikSDKIOSProxy::DecodeArgs(c.json, c.min, &complete), c.values) << c.json;
        EXPECT_EQ(complete, c.complete) << c.json;
    }
}

// An empty array is valid JSON with too few values; broken text is reported as invalid only,
// without a second line about missing values.
TEST(TovikSDKIOSProxy, LogsMissingValuesAndInvalidDataDifferently) {
    {
        LogCapture log;
        TovikSDKIOSProxy::DecodeArgs("[]", 2);
        EXPECT_TRUE(log.Has("Missing one or more values: [] (expected 2)"));
        EXPECT_FALSE(log.Has("Invalid JSON data: []"));
    }
    {
        LogCapture log;
        TovikSDKIOSProxy::DecodeArgs("{oops", 2);
        EXPECT_EQ(log.lines, std::vector<std::string>{"Invalid JSON data: {oops"});
    }
}

class IOSMessages : public ::testing::Test {
protected:
    void SetUp() override { TovikSDKBase::ClearSlots(); }
    // The functions installed by the tests refer to the fixture or to local variables, so they
    // must not stay in the slots after the test.
    void TearDown() override { TovikSDKBase::ClearSlots(); }
    TovikSDKIOSProxy proxy;
    std::vector<std::string> calls;
};

// Messages put the id first, while most slots take the type first: ["p1","banner"] arrives as
// "banner", "p1". The error slot gets no id at all, and a missing extra text arrives as an empty
// string.
TEST_F(IOSMessages, WellFormedMessagesReachTheirSlotsWithArgumentsReordered) {
    TovikSDKBase::onAdload = [&](const std::string& type, const std::string& id) { calls.push_back("load " + type + " " + id); };
    TovikSDKBase::onReward = [&](const std::string& id, const std::string& extra) { calls.push_back("reward " + id + " [" + extra + "]"); };
    TovikSDKBase::onError = [&](const std::string& type, const std::string& m) { calls.push_back("error " + type + " " + m); };
    TovikSDKBase::onClosed = [&](const std::string& type, const std::string& id, const std::string& extra) {
        calls.push_back("closed " + type + " " + id + " [" + extra + "]");
    };
    TovikSDKBase::onClicked = [&](const std::string& type, const std::string& id) { calls.push_back("click " + type + " " + id); };
    TovikSDKBase::TovikInitListener = [&](bool ok, const std::string& m) { calls.push_back(std::string("init ") + (ok ? "ok " : "failed ") + m); };
    TovikSDKBase::onFeedback = [&](bool ok, const std::string& m) { calls.push_back(std::string("feedback ") + (ok ? "ok " : "failed ") + m); };

    LogCapture log;
    proxy.EmitAdLoadedEvent(R"(["p1","banner"])");
    proxy.EmitVideoRewardEvent(R"(["p2"])");
    proxy.EmitAdErrorEvent(R"(["p3","splash","no fill"])");
    proxy.EmitAdClosedEvent(R"(["p4","interstitial"])");
    proxy.EmitAdClickedEvent(R"(["p5","rewardVideo"])");
    proxy.EmitSdkInitEvent(R"(["true","ready"])");
    // Only the JSON string "true" is a success: the boolean becomes the text "True".
    proxy.EmitSdkInitEvent(R"([true,"bool"])");
    // Any first value other than the text "true" counts as a failure; the message is still
    // delivered.
    proxy.EmitSendFeedbackEvent(R"(["false","offline"])");
    EXPECT_EQ(calls, (std::vector<std::string>{"load banner p1", "reward p2 []", "error splash no fill",
                                               "closed interstitial p4 []", "click rewardVideo p5", "init ok ready",
                                               "init failed bool", "feedback failed offline"}));
    EXPECT_TRUE(log.Has(R"([INFO][TovikSDKIOSProxy EmitAdLoadedEvent] json:["p1","banner"])"));
}

TEST_F(IOSMessages, MalformedMessagesAreLoggedAndCallNothing) {
    int reached = 0;
    TovikSDKBase::onAdload = [&](const std::string&, const std::string&) { ++reached; };
    TovikSDKBase::onReward = [&](const std::string&, const std::string&) { ++reached; };
    TovikSDKBase::TovikInitListener = [&](bool, const std::string&) { ++reached; };
    LogCapture log;
    proxy.EmitAdLoadedEvent("[]");
    proxy.EmitVideoRewardEvent("reward please");
    proxy.EmitVideoRewardEvent("[]");
    // One value where two are needed: the listener is not called, even though the "true" it would
    // test is there.
    proxy.EmitSdkInitEvent(R"(["true"])");
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(log.Has("Missing one or more values: [] (expected 2)"));
    EXPECT_TRUE(log.Has("Invalid JSON data: reward please"));
    EXPECT_TRUE(log.Has(R"(Missing one or more values: ["true"] (expected 2))"));
}

// Calling an empty std::function throws, so this passes only if the slot is tested before it is
// called.
TEST_F(IOSMessages, EmptySlotsDropMessages) {
    proxy.EmitAdClosedEvent(R"(["p","rewardVideo"])");  // nothing to call: no crash, nothing else
    SUCCEED();
}

}  // namespace
