#pragma once
// The launch component on the scene's root object: brings the game up over several frames, keeps
// the interstitial timer, reacts to focus changes, and hosts routines that outlive a screen.
#include <functional>
#include <map>
#include <string>

#include "engine/Behaviour.h"

class GameLanuch : public engine::Behaviour {
public:
    static inline GameLanuch* _instance = nullptr;

    bool IsPad = false;
    float insertTimer = 0;
    bool isToStore = false;
    float beforeTime = 0;

    // Opens the rate-award window; the reward windows install it.
    static inline std::function<void()> openRateAward;
    // Steps of the start routine that other parts of the game plug in, in launch order: after the
    // tables and the loader (panel layers), the SDKs, the start screen, and the last step (touch
    // particle, removing the loading artwork).
    static inline std::function<void()> afterTables, startSdks, openStartScreen, finishLaunch;
    // Screen registries that go with the scene, by name; each is dropped before a scene reload.
    static inline std::map<std::string, std::function<void()>> sceneResets;

    // True when a screen of w x h pixels is shaped like a tablet (wider than 9:16), whatever its dpi.
    static bool DetectPad(int w, int h);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool hasFocus) override;

    // Empties the shared singletons and loads the scene `sceneName`.
    void LoadSene(const std::string& sceneName);

    // Whether the start routine ran to its end, and the message shown if a step failed.
    bool launched() const { return launched_; }
    const std::string& failure() const { return failure_; }

private:
    engine::Routine LaunchRoutine();
    void ShowFailure(const std::string& message);
    bool launched_ = false;
    bool timerRunning_ = false;
    std::string failure_;
};
