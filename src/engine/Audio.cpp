#include "engine/Audio.h"

#include <algorithm>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

// The part of SDL_mixer the game uses, resolved from the library at run time.
struct Audio::Mixer {
    void* library = nullptr;
    decltype(&Mix_Init) Init = nullptr;
    decltype(&Mix_Quit) Quit = nullptr;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_LoadMUS_RW) LoadMUS_RW = nullptr;
    decltype(&Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&Mix_VolumeMusic) VolumeMusic = nullptr;
    decltype(&Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&Mix_VolumeChunk) VolumeChunk = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    bool open = false;  // the device is open

    // Empty when every function was found, else what is missing.
    std::string Resolve() {
        std::string missing;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(library, name));
            if (!fn) missing += std::string(missing.empty() ? "" : ", ") + name;
        };
        get(Init, "Mix_Init");
        get(Quit, "Mix_Quit");
        get(OpenAudio, "Mix_OpenAudio");
        get(CloseAudio, "Mix_CloseAudio");
        get(LoadMUS_RW, "Mix_LoadMUS_RW");
        get(FreeMusic, "Mix_FreeMusic");
        get(PlayMusic, "Mix_PlayMusic");
        get(HaltMusic, "Mix_HaltMusic");
        get(VolumeMusic, "Mix_VolumeMusic");
        get(PlayingMusic, "Mix_PlayingMusic");
        get(LoadWAV_RW, "Mix_LoadWAV_RW");
        get(FreeChunk, "Mix_FreeChunk");
        get(PlayChannelTimed, "Mix_PlayChannelTimed");
        get(VolumeChunk, "Mix_VolumeChunk");
        get(HaltChannel, "Mix_HaltChannel");
        return missing;
    }

#ifdef __EMSCRIPTEN__
    // A browser has no shared libraries: SDL_mixer is linked into the game.
    void Link() {
        Init = &Mix_Init;
        Quit = &Mix_Quit;
        OpenAudio = &Mix_OpenAudio;
        CloseAudio = &Mix_CloseAudio;
        LoadMUS_RW = &Mix_LoadMUS_RW;
        FreeMusic = &Mix_FreeMusic;
        PlayMusic = &Mix_PlayMusic;
        HaltMusic = &Mix_HaltMusic;
        VolumeMusic = &Mix_VolumeMusic;
        PlayingMusic = &Mix_PlayingMusic;
        LoadWAV_RW = &Mix_LoadWAV_RW;
        FreeChunk = &Mix_FreeChunk;
        PlayChannelTimed = &Mix_PlayChannelTimed;
        VolumeChunk = &Mix_VolumeChunk;
        HaltChannel = &Mix_HaltChannel;
    }
#endif
};

namespace {
#ifndef __EMSCRIPTEN__
// Where SDL_mixer 2 is found on the platforms the game builds for.
const char* const kMixerLibraries[] = {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so",
                                       "libSDL2_mixer-2.0.0.dylib", "SDL2_mixer.dll"};
#endif
// Samples per mixing buffer: 23 ms at 44.1 kHz. Closing the device waits out up to three buffers.
constexpr int kBufferSamples = 1024;
}  // namespace

Audio::Audio(bool enabled, bool loadLater) {
    if (!enabled) return;
    mixer_ = std::make_unique<Mixer>();
    settled_ = false;
#ifdef __EMSCRIPTEN__
    // A page may not start sound before the player has touched it: the device opens on the
    // first tap or key (UserGesture), on the main thread, since the browser build has one.
    awaitingGesture_ = true;
    (void)loadLater;
    return;
#else
    if (!loadLater) BeginLoading();
#endif
}

void Audio::BeginLoading() {
    if (!mixer_ || loadingBegun_ || awaitingGesture_) return;
    // In a browser the sounds may still be on their way; the engine asks again next frame.
    if (Resources::Arriving("Audio")) return;
    loadingBegun_ = true;
    loader_ = SDL_CreateThread(
        [](void* self) {
            static_cast<Audio*>(self)->Open();
            static_cast<Audio*>(self)->loaded_ = true;
            return 0;
        },
        "audio-load", this);
    if (!loader_) {
        loadMessage_ = std::string("No audio: ") + SDL_GetError();
        loaded_ = true;
    }
}

Audio::~Audio() {
    if (loader_) SDL_WaitThread(loader_, nullptr);
    settled_ = true;
    const bool silent = !Audible();
    Halt();
    if (mixer_ && mixer_->open) {
        mixer_->HaltChannel(-1);
        for (auto& [file, chunk] : effects_) mixer_->FreeChunk(static_cast<Mix_Chunk*>(chunk));
        effects_.clear();
    }
    if (mixer_ && mixer_->open && leaveOpenAtExit_ && silent) {
        // SDL_mixer's device is not ours to name; pause whatever output device is running.
        for (SDL_AudioDeviceID id = 1; id < 64; ++id)
            if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) SDL_PauseAudioDevice(id, 1);
        return;
    }
    if (mixer_ && mixer_->open) {
        mixer_->CloseAudio();
        mixer_->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // The library stays loaded for the rest of the process: its decoders keep state for the
    // process's life, and unloading it would strand that (and cost a reload for the next engine).
}

void Audio::UserGesture() {
    if (!awaitingGesture_) return;
    awaitingGesture_ = false;
    Open();
    loaded_ = true;
    Update();
}

void Audio::Open() {
    Mixer& m = *mixer_;
#ifdef __EMSCRIPTEN__
    m.Link();
#else
    for (const char* name : kMixerLibraries)
        if ((m.library = SDL_LoadObject(name))) break;
    if (!m.library) {
        loadMessage_ = std::string("No audio: SDL_mixer cannot be loaded (") + SDL_GetError() + ")";
        return;
    }
    if (std::string missing = m.Resolve(); !missing.empty()) {
        loadMessage_ = "No audio: SDL_mixer lacks " + missing;
        return;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        loadMessage_ = std::string("No audio: ") + SDL_GetError();
        return;
    }
    m.Init(MIX_INIT_OGG);
    if (m.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, kBufferSamples) != 0) {
        loadMessage_ = std::string("No audio device: ") + SDL_GetError();
        m.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m.open = true;
}

void Audio::Settle() {
    settled_ = true;
    if (!loadMessage_.empty()) Log::Info("audio: " + loadMessage_);
    if (playing_) Start();
}

void Audio::Update() {
    if (settled_ || !loaded_) return;
    if (loader_) SDL_WaitThread(loader_, nullptr);
    loader_ = nullptr;
    Settle();
}

bool Audio::Available() {
    Update();
    return settled_ && mixer_ && mixer_->open;
}

bool Audio::Audible() const {
    return settled_ && mixer_ && mixer_->open && music_ && mixer_->PlayingMusic() != 0;
}

void Audio::PlayMusic(const std::string& file, bool loop, float volume) {
    Update();  // a device that has just opened first takes over what was asked before
    StopMusic();
    current_ = file;
    loop_ = loop;
    volume_ = volume;
    // The state is tracked even without a device, so the game behaves the same everywhere.
    playing_ = true;
    if (settled_) Start();
}

void Audio::StopMusic() {
    playing_ = false;
    Halt();
}

void Audio::PlayEffect(const std::string& file, float volume) {
    Update();
    effectsPlayed_.push_back(file);
    if (effectsPlayed_.size() > 64) effectsPlayed_.erase(effectsPlayed_.begin());
    if (!settled_ || !mixer_ || !mixer_->open) return;
    Mixer& m = *mixer_;
    auto it = effects_.find(file);
    if (it == effects_.end()) {
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rbe");  // close-on-exec
        Mix_Chunk* chunk = rw ? m.LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) Log::Warning("audio: cannot load sound " + file + ": " + SDL_GetError());
        // A file that cannot be read is remembered as such and not tried again.
        it = effects_.emplace(file, chunk).first;
    }
    auto* chunk = static_cast<Mix_Chunk*>(it->second);
    if (!chunk) return;
    m.VolumeChunk(chunk, static_cast<int>(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
    // Every channel busy: this effect is dropped, the ones playing finish.
    m.PlayChannelTimed(-1, chunk, 0, -1);
}

void Audio::Start() {
    if (!mixer_ || !mixer_->open) return;
    Halt();
    Mixer& m = *mixer_;
    // The stream stays open while the music plays; close-on-exec ("e"), so that a program the
    // game starts (the share handler) does not get it. The music closes it when freed.
    SDL_RWops* file = SDL_RWFromFile(current_.c_str(), "rbe");
    Mix_Music* music = file ? m.LoadMUS_RW(file, 1) : nullptr;
    if (!music) {
        Log::Warning("audio: cannot load music " + current_ + ": " + SDL_GetError());
        return;
    }
    music_ = music;
    m.VolumeMusic(static_cast<int>(volume_ * MIX_MAX_VOLUME));
    if (m.PlayMusic(music, loop_ ? -1 : 1) != 0)
        Log::Warning("audio: cannot play music " + current_ + ": " + SDL_GetError());
}

void Audio::Halt() {
    // Only the main thread touches the device, and only once the loading thread is done with it.
    if (!settled_ || !mixer_ || !mixer_->open) return;
    mixer_->HaltMusic();
    if (music_) mixer_->FreeMusic(static_cast<Mix_Music*>(music_));
    music_ = nullptr;
}

}  // namespace engine
