#pragma once
// The audio device. Where there is none (headless runs, CI machines) everything stays silent and
// harmless: the game's view of what plays is the same, nothing is heard.
//
// SDL_mixer is loaded at run time on a thread of its own: with its decoders (FluidSynth and the
// libraries it pulls in) it is a third of the shared libraries the game loads, and loading them
// would hold up the first frame for nothing. The game has it load once its start screen is up:
// on two cores, loading beside the launch frames took a tenth of the machine from them. Music asked for
// before the device is open starts as soon as it is. In a browser SDL_mixer is linked in, and the device
// opens on the player's first tap or key (pages may not start sound before that).
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Thread;

namespace engine {

class Audio {
public:
    // With `loadLater`, SDL_mixer is not loaded until BeginLoading (the game calls it once its
    // first screen is up, so the loading takes nothing from the launch frames).
    explicit Audio(bool enabled, bool loadLater = false);
    ~Audio();
    // True once the device is open (after the loading thread has finished).
    bool Available();
    // Plays a music file, looping when asked; replaces the music that was playing.
    void PlayMusic(const std::string& file, bool loop, float volume);
    void StopMusic();
    bool MusicPlaying() const { return playing_; }
    // Whether music is actually coming out of a device right now.
    bool Audible() const;
    const std::string& CurrentMusic() const { return current_; }
    // Plays a short sound file once, over the music and any other effect (each file is loaded
    // once and kept). Without a device nothing is heard, but the effect is still noted.
    void PlayEffect(const std::string& file, float volume);
    // The effects asked for, oldest first (the last 64): what a headless test can check.
    const std::vector<std::string>& EffectsPlayed() const { return effectsPlayed_; }
    // Starts loading SDL_mixer on its thread, if that has not begun; music asked for before then
    // starts once the device is open.
    void BeginLoading();
    bool LoadingBegun() const { return loadingBegun_; }
    // Picks up the device once the loading thread is done and starts what was asked for meanwhile.
    // The engine calls it every frame; it costs nothing once the device is settled.
    void Update();
    // The player tapped or pressed a key. Where sound may only start after that (a browser), the
    // device opens now; elsewhere it has opened already and this does nothing.
    void UserGesture();
    // The process is about to end: if nothing is playing, the device is only paused, not closed.
    // Closing makes SDL wait out two mixing buffers (46 ms) that would only ever carry silence.
    void LeaveOpenAtExit() { leaveOpenAtExit_ = true; }

private:
    struct Mixer;
    void Open();    // on the loading thread
    void Settle();  // takes over from the loading thread once it is done
    void Start();
    void Halt();

    std::unique_ptr<Mixer> mixer_;
    SDL_Thread* loader_ = nullptr;  // an SDL thread, so SDL frees what it kept for the thread
    std::atomic<bool> loaded_{false};
    bool loadingBegun_ = false;
    bool settled_ = true;
    bool awaitingGesture_ = false;
    bool leaveOpenAtExit_ = false;
    std::string loadMessage_;  // written by the loading thread, logged by the main thread
    bool playing_ = false;
    bool loop_ = false;
    float volume_ = 1.f;
    std::string current_;
    void* music_ = nullptr;                 // Mix_Music
    std::map<std::string, void*> effects_;  // Mix_Chunk by file
    std::vector<std::string> effectsPlayed_;
};

}  // namespace engine
