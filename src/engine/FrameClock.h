#pragma once
// Game time (scaled frame time) and real time since start. Real time keeps running while the
// application is in the background.
#include <cstdint>

namespace engine {

class FrameClock {
public:
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    double time() const { return time_; }
    double realtimeSinceStartup() const { return realtime_; }
    uint64_t frameCount() const { return frame_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

    // Starts a new frame with `realDelta` seconds of real time since the previous one.
    void BeginFrame(double realDelta, double maxGameDelta = 0.1) {
        ++frame_;
        realtime_ += realDelta;
        unscaledDelta_ = static_cast<float>(realDelta < maxGameDelta ? realDelta : maxGameDelta);
        deltaTime_ = unscaledDelta_ * timeScale_;
        time_ += deltaTime_;
    }
    // Real time passing without a frame (the application in the background).
    void AddRealtime(double seconds) { realtime_ += seconds; }

private:
    float deltaTime_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
    double time_ = 0, realtime_ = 0;
    uint64_t frame_ = 0;
};

}  // namespace engine
