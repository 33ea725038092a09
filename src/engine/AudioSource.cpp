/*
 * Connects a behaviour's clip settings to the engine's music output. Configure fills the public
 * fields, Awake reads them to decide whether to play, and OnDestroy stops the music only while
 * playing_ is still set.
 */
#include "engine/AudioSource.h"

#include <nlohmann/json.hpp>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

void AudioSource::Play() {
    playing_ = true;
    Engine* e = Engine::Current();
    if (!e) return;
    auto file = Resources::Find(clip);
    if (!file) {
        Log::Warning("audio: clip " + clip + " not found");
        return;
    }
    e->AudioOut().PlayMusic(*file, loop, volume);
}

void AudioSource::Stop() {
    playing_ = false;
    if (Engine* e = Engine::Current()) e->AudioOut().StopMusic();
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDestroy() {
    if (playing_) Stop();
}

void AudioSource::Configure(const nlohmann::json& s) {
    Behaviour::Configure(s);
    // A missing key keeps the field's current value, here and below.
    clip = s.value("clip", clip);
    loop = s.value("loop", loop);
    playOnAwake = s.value("playOnAwake", playOnAwake);
    volume = s.value("volume", volume);
}

}  // namespace engine
