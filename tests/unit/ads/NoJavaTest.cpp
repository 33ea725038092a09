// Where no Java machine can be had: the bridge behaves as the editor's wrapper and says so once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ads/TovikSDKAndroid.h"
#include "platform/java/JavaRuntime.h"
#include "platform/java/MainThreadQueue.h"
#include "support/TempFolder.h"
#include "unit/ads/LogCapture.h"

namespace {

using platform::java::JavaRuntime;
using platform::java::MainThreadQueue;

TEST(NoJavaTest, ASwitchedOffMachineRunsAsTheEditorAndSaysSoOnce) {
    auto& rt = JavaRuntime::Instance();
    int told = 0;
    std::string reason;
    rt.OnUnavailable([&](const std::string& r) {
        ++told;
        reason = r;
    });
    platform::java::RuntimeOptions o;
    o.disabledReason = "switched off for the test";
    rt.Start(o);
    rt.Start(o);  // a second start changes nothing
    EXPECT_FALSE(rt.WaitStarted(5));
    EXPECT_EQ(rt.State(), platform::java::RuntimeState::Unavailable);
    EXPECT_TRUE(TovikSDKAndroid::UsingEditor());

    LogCapture log;
    bool called = false;
    TovikSDKAndroid::init([&](bool, const std::string&) { called = true; });
    TovikSDKAndroid::initRewardedVideoAd({"0123456789abcdef0123456789abcdef"});
    TovikSDKAndroid::showVideoAd("0123456789abcdef0123456789abcdef");
    rt.WhenReady([&](JNIEnv*) { called = true; });
    for (int frame = 0; frame < 3; ++frame) MainThreadQueue::Java().Drain();
    EXPECT_FALSE(TovikSDKAndroid::IsLoadedAd("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(called);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(reason, "switched off for the test");
    // Only the editor's version line: none of the Android operations' lines.
    EXPECT_EQ(log.lines, std::vector<std::string>{"tovik ad TovikSDK version: 1.6.3"});
}

TEST(NoJavaTest, TheMachineIsLookedForWithoutAnySetting) {
    // JAVA_HOME is honoured first when someone set it, but only where a libjvm.so exists.
    const auto fake = testsupport::FreshTempFolder("wardrobe-jdk");
    std::filesystem::create_directories(fake / "lib" / "server");
    std::ofstream(fake / "lib" / "server" / "libjvm.so") << "not really";
    ::setenv("JAVA_HOME", fake.c_str(), 1);
    auto candidates = JavaRuntime::JvmCandidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front(), (fake / "lib" / "server" / "libjvm.so").string());
    ::setenv("JAVA_HOME", "/nowhere/at/all", 1);
    candidates = JavaRuntime::JvmCandidates();
    ::unsetenv("JAVA_HOME");
    for (const auto& c : candidates) {
        EXPECT_TRUE(std::filesystem::exists(c)) << c;
        EXPECT_EQ(c.find("/nowhere"), std::string::npos);
    }
    std::filesystem::remove_all(fake);
}

}  // namespace
