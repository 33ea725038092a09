// One advert callback's hand-off from a Java thread to the game's main thread: the Java network
// calls our listener proxy, the native method queues the call, and the main thread's drain runs
// it. Timed from just before the Java call (System.nanoTime, the same monotonic clock as
// steady_clock here) to the handler on the main thread, which drains without pause so the figure
// is the hand-off itself; in the game a callback also waits for the next frame (up to 16.7 ms).
// Baseline: the same queue fed from a plain C++ thread, without Java or JNI.
//
// Measured (RelWithDebInfo, OpenJDK 17, idle machine): Java median 2.2 us, p99 15 us; baseline
// median 0.3 us, p99 1.0 us. The extra time is the string conversions and the proxy lookup on the
// Java thread; either way it is far below a frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ads/TovikSDKAndroid.h"
#include "platform/java/JavaRuntime.h"
#include "platform/java/MainThreadQueue.h"

using Clock = std::chrono::steady_clock;
using platform::java::MainThreadQueue;

namespace {
constexpr int kCount = 20000, kWarmUp = 2000, kGapMicros = 50;

struct Figures {
    double median, p99;
};

Figures Summarise(std::vector<double> us) {
    us.erase(us.begin(), us.begin() + std::min<size_t>(kWarmUp, us.size()));
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[static_cast<size_t>(us.size() * 0.99)]};
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void Spin(const std::vector<double>& got) {
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (got.size() < static_cast<size_t>(kCount) && Clock::now() < end) MainThreadQueue::Java().Drain();
}
}  // namespace

int main() {
    // Baseline: a C++ thread pushing into the same queue.
    std::vector<double> plain;
    plain.reserve(kCount);
    std::thread feeder([&] {
        auto next = Clock::now();
        for (int i = 0; i < kCount; ++i) {
            next += std::chrono::microseconds(kGapMicros);
            while (Clock::now() < next) {
            }
            const int64_t sent = Now();
            MainThreadQueue::Java().Push([&plain, sent] { plain.push_back((Now() - sent) / 1000.0); });
        }
    });
    Spin(plain);
    feeder.join();

    auto& rt = platform::java::JavaRuntime::Instance();
    TovikSDKAndroid::RegisterNatives();
    platform::java::RuntimeOptions options;
    options.classPath = {WARDROBE_ADS_JAR, WARDROBE_ADS_TEST_JAR};
    rt.Start(options);
    if (!rt.WaitStarted(60)) {
        std::fprintf(stderr, "bench_java_handoff: no Java runtime: %s\n", rt.UnavailableReason().c_str());
        return 1;
    }
    while (!rt.ReadyOnMain()) MainThreadQueue::Java().Drain();

    std::vector<double> java;
    java.reserve(kCount);
    auto owner = std::make_shared<TovikSDKListenerProxy>();
    owner->adLoaded = [&java](const std::string&, const std::string& id) {
        java.push_back((Now() - std::stoll(id)) / 1000.0);
    };
    const int64_t handle = platform::java::ProxyRegistry<TovikSDKListenerProxy>::Add(owner);
    auto proxy =
        platform::java::JavaClass("studio/wardrobe/bridge/TovikSDKListenerProxy").New("(J)V", handle);
    platform::java::JavaClass("studio/wardrobe/bridgetest/CallbackFire")
        .CallStatic<void>("firePaced", "(Lcom/tovik/ads/listener/IAdsListener;II)V", proxy, kCount,
                          kGapMicros);
    Spin(java);
    if (java.size() < static_cast<size_t>(kCount) || plain.size() < static_cast<size_t>(kCount)) {
        std::fprintf(stderr, "bench_java_handoff: only %zu of %d callbacks arrived\n", java.size(), kCount);
        return 1;
    }
    const Figures j = Summarise(java), p = Summarise(plain);
    std::printf("callback hand-off to the main thread (%d callbacks, %d us apart, first %d dropped)\n",
                kCount, kGapMicros, kWarmUp);
    std::printf("  %-38s median %8.2f us   p99 %8.2f us\n", "Java thread -> JNI proxy -> main thread",
                j.median, j.p99);
    std::printf("  %-38s median %8.2f us   p99 %8.2f us\n", "baseline: C++ thread -> same queue", p.median,
                p.p99);
    return 0;
}
