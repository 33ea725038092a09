// Callbacks fired from several Java threads at once while the main thread runs frames: every one
// arrives once, on the main thread, and each thread's callbacks keep their order.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "ads/AdsComponents.h"
#include "engine/Engine.h"
#include "threaded/ads/JavaTestSupport.h"

namespace {

TEST(JavaCallbackStressTest, ManyJavaThreadsWhileTheMainThreadRunsFrames) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    engine::Engine eng(engine::EngineConfig::Headless(64, 64));
    ASSERT_TRUE(eng.Ok()) << eng.InitError();
    eng.SceneRoot().CreateChild("Pump")->AddComponent<JavaCallbackPump>();

    constexpr int kThreads = 8, kEach = 3000;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::map<int, int> next;  // per Java thread: the sequence number expected next
    int received = 0, outOfOrder = 0, offMain = 0;
    auto owner = std::make_shared<TovikSDKListenerProxy>();
    owner->adLoaded = [&](const std::string&, const std::string& id) {
        // ids are "t<thread>-<n>"
        const auto dash = id.find('-');
        const int thread = std::stoi(id.substr(1, dash - 1));
        const int n = std::stoi(id.substr(dash + 1));
        if (next[thread] != n) ++outOfOrder;
        next[thread] = n + 1;
        if (std::this_thread::get_id() != mainThread) ++offMain;
        ++received;
    };
    const int64_t handle = platform::java::ProxyRegistry<TovikSDKListenerProxy>::Add(owner);
    platform::java::JavaObject proxy =
        platform::java::JavaClass("studio/wardrobe/bridge/TovikSDKListenerProxy").New("(J)V", handle);
    ASSERT_TRUE(proxy);
    platform::java::JavaClass("studio/wardrobe/bridgetest/CallbackFire")
        .CallStatic<void>("fireAsync", "(Lcom/tovik/ads/listener/IAdsListener;II)V", proxy, kThreads, kEach);

    int frames = 0;
    ASSERT_TRUE(javatest::PumpUntil([&] { return received >= kThreads * kEach; }, 90,
                                    [&] {
                                        eng.RunFrame();
                                        ++frames;
                                    }))
        << "received " << received;
    // Anything late would be a duplicate.
    for (int i = 0; i < 10; ++i) eng.RunFrame();
    EXPECT_EQ(received, kThreads * kEach);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(offMain, 0);
    ASSERT_EQ(next.size(), static_cast<size_t>(kThreads));
    for (const auto& [thread, n] : next) EXPECT_EQ(n, kEach) << "thread " << thread;
    EXPECT_GT(frames, 1);
}

}  // namespace
