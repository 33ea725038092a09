#pragma once
// Plays a clip (a music resource) on the engine's audio output.
#include <string>

#include "engine/Behaviour.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    std::string clip;  // resource path, e.g. "Audio/bgm"
    bool loop = true;
    bool playOnAwake = false;
    float volume = 1;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }

    void Awake() override;
    void OnDestroy() override;
    void Configure(const nlohmann::json& settings) override;

private:
    bool playing_ = false;
};

}  // namespace engine
