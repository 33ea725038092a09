#pragma once
// One Java machine per test program (a process can hold only one): started on first use with the
// game's jar and the tests' jar, and a data folder of its own where the demo network reads its
// settings and writes its analytics file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "ads/DemoAdvertPanel.h"
#include "ads/TovikSDKAndroid.h"
#include "platform/java/JavaRuntime.h"
#include "platform/java/MainThreadQueue.h"
#include "support/TempFolder.h"

namespace javatest {

inline std::filesystem::path JavaDataFolder() {
    static const std::filesystem::path dir = testsupport::FreshTempFolder("wardrobe-java");
    return dir;
}

// Starts the machine if nobody has (natives first, as the game does) and returns at once.
inline void StartJava() {
    auto& rt = platform::java::JavaRuntime::Instance();
    if (rt.State() != platform::java::RuntimeState::NotStarted) return;
    TovikSDKAndroid::RegisterNatives();
    DemoAdvertPanel::RegisterNatives();
    platform::java::RuntimeOptions o;
    o.classPath = {WARDROBE_ADS_JAR, WARDROBE_ADS_TEST_JAR};
    o.dataFolder = JavaDataFolder().string();
    rt.Start(o);
}

// Drains the callback queue as the game's frames do until `done`, for at most `seconds`.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 20,
                      const std::function<void()>& frame = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (frame)
            frame();
        else {
            platform::java::MainThreadQueue::Java().Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Starts the machine and waits until the main thread can use it.
inline void ReadyJava() {
    StartJava();
    auto& rt = platform::java::JavaRuntime::Instance();
    ASSERT_TRUE(rt.WaitStarted(60)) << rt.UnavailableReason();
    ASSERT_TRUE(PumpUntil([&] { return rt.ReadyOnMain(); }));
}

// Replaces the demo network's settings (read before every load and show).
inline void DemoSettings(const std::string& properties) {
    std::ofstream(JavaDataFolder() / "demo_ads.properties") << properties;
}

}  // namespace javatest
