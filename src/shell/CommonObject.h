#pragma once
// The common component on "CanvasRoot": plays the background music while the music switch is on
// and draws a burst of rings and sparks wherever the player touches.
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class AudioSource;
class Image;
class Node;
}  // namespace engine

class CommonObject : public engine::Behaviour {
public:
    static inline CommonObject* _instance = nullptr;

    engine::Weak<engine::AudioSource> bg;
    engine::Weak<engine::Node> clickPtc;
    engine::Weak<engine::Image> clickEff_1;
    engine::Weak<engine::Image> clickEff_2;
    std::vector<engine::Weak<engine::Image>> clickStars;
    // The world here is screen pixels with y up, so the engine turns a touch into a world point
    // itself and there is no camera to keep.
    engine::RoutineHandle clickTween;

    // Burst timings, seconds.
    static constexpr float kSparkFlight = 1.2f;
    static constexpr float kRingGrow = 1.0f;
    static constexpr float kRingHold = 0.7f;
    static constexpr float kRingFade = 0.3f;
    static constexpr float kSparkHold = 0.15f;
    static constexpr float kSparkFade = 0.15f;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // true starts the background music, false stops it.
    void SetBGSwitch(bool active);
    // Builds the click particle from "Effect/clickPtc" under `parent` and parks it out of view.
    void InsClickPtc(engine::Node* parent);
    // Shows or hides the particle (hidden while a screenshot is taken).
    void SetActive(bool isShow);

private:
    engine::Routine ClickRoutine();
};
