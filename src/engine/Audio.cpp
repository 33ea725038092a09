#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/Log.h"

namespace engine {

Audio::Audio(bool enabled) {
    if (!enabled) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("No audio: ") + SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        Log::Info(std::string("No audio device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
}

Audio::~Audio() {
    StopMusic();
    if (open_) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool Audio::PlayMusic(const std::string& file, bool loop, float volume) {
    StopMusic();
    current_ = file;
    // The state is tracked even without a device, so the game behaves the same everywhere.
    playing_ = true;
    if (!open_) return false;
    music_ = Mix_LoadMUS(file.c_str());
    if (!music_) {
        Log::Warning("Cannot load music " + file + ": " + Mix_GetError());
        return false;
    }
    Mix_VolumeMusic(static_cast<int>(volume * MIX_MAX_VOLUME));
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
        Log::Warning("Cannot play music " + file + ": " + Mix_GetError());
        return false;
    }
    return true;
}

void Audio::StopMusic() {
    playing_ = false;
    if (!open_) return;
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
}

}  // namespace engine
