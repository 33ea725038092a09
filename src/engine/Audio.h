#pragma once
// The audio device. Where there is none (headless runs, CI machines) everything stays silent and
// harmless: playing reports false and logs once.
#include <string>

typedef struct _Mix_Music Mix_Music;

namespace engine {

class Audio {
public:
    explicit Audio(bool enabled);
    ~Audio();
    bool Available() const { return open_; }
    // Plays a music file, looping when asked; replaces the music that was playing.
    bool PlayMusic(const std::string& file, bool loop, float volume);
    void StopMusic();
    bool MusicPlaying() const { return playing_; }
    const std::string& CurrentMusic() const { return current_; }

private:
    bool open_ = false;
    bool playing_ = false;
    std::string current_;
    Mix_Music* music_ = nullptr;
};

}  // namespace engine
