#pragma once
// The common component on "CanvasRoot": plays the background music while the music switch is on,
// plays the sound effects (switched with the music), and draws a burst of rings and sparks
// wherever the player touches.
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class AudioSource;
class Image;
class Node;
}  // namespace engine

// The game's sound effects, least important first: of the effects asked for in one frame only the
// most important plays (a cell's tap gives way to its item going on).
enum class SoundEffect { Tap, PutOn, Delete, Drop, Shutter, Save, Unlock };

class CommonObject : public engine::Behaviour {
public:
    // Loudness of the effects against the music; their files peak at -10 dB or lower, so effect
    // and music together stay clear of full scale.
    static constexpr float kEffectVolume = 0.8f;
    // Asks for an effect this frame; nothing plays while the music switch is off.
    static void Play(SoundEffect effect);
    // The file an effect plays, e.g. "Audio/sfx_tap".
    static const char* ClipOf(SoundEffect effect);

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
    void PlayPending();
    bool pending_ = false;
    SoundEffect pendingEffect_ = SoundEffect::Tap;
};
