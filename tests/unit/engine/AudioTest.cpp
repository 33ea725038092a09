/*
 * Checks that music can be asked for at any time while the mixer opens in the background. Each
 * test plays a short generated WAV file on SDL's dummy driver, so no sound hardware is needed.
 * MusicPlaying() follows what the game asked for, while Audible() also needs an open device; the
 * tests compare the two before loading, during it, after it and with audio switched off. Since
 * opening takes an unknown time, a test calls WaitForDevice() before it expects sound.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/Audio.h"
#include "support/OpenFiles.h"
#include "support/TempFolder.h"

namespace {

// One second of a quiet 440 Hz square wave, 16-bit mono.
std::string Wav() {
    // One second at this rate is 22050 samples, or 44100 bytes of sound data at two bytes each.
    const uint32_t rate = 22050, samples = rate;
    std::string d;
    // WAV numbers are stored lowest byte first, so the bytes are written by shifting, whatever the
    // byte order of the machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) d.push_back(static_cast<char>(v >> (8 * i)));
    };
    d += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of header remain, plus 44100 of
    // data, giving 44136.
    u32(36 + samples * 2);
    d += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    d += "data";
    u32(samples * 2);
    // The level flips every 25 samples, so a full wave takes 50, and 22050 / 50 gives 441 waves a
    // second.
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 25) % 2 ? 2000 : -2000));
    return d;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before an Audio is made, since SDL reads it when it opens the device.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        wav_ = testsupport::TempFilePath("ws-audio.wav");
        std::ofstream(wav_, std::ios::binary) << Wav();
    }
    void TearDown() override { std::filesystem::remove(wav_); }
    // Polls every 2 ms for up to 10 seconds and returns the final state, so a device that never
    // opens fails the test instead of hanging it.
    static bool WaitForDevice(engine::Audio& audio) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!audio.Available() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return audio.Available();
    }
    std::filesystem::path wav_;
};

TEST_F(AudioTest, MusicAskedForWhileTheMixerLoadsStartsOnceItIsOpen) {
    engine::Audio audio(true);
    audio.PlayMusic(wav_.string(), true, 0.5f);
    EXPECT_TRUE(audio.MusicPlaying()) << "the game's view does not wait for the device";
    ASSERT_TRUE(WaitForDevice(audio));
    EXPECT_TRUE(audio.Audible());
    audio.StopMusic();
    EXPECT_FALSE(audio.MusicPlaying());
    EXPECT_FALSE(audio.Audible()) << "stops at once";
    audio.PlayMusic(wav_.string(), false, 1.f);
    EXPECT_TRUE(audio.Audible()) << "with the device open, music starts at once";
}

// Loading later: nothing opens until the game begins the loading, and music asked for before that
// starts once the device is open. An audio left unbegun closes without trouble.
TEST_F(AudioTest, AMixerLoadedLaterOpensOnlyWhenBegunAndPlaysWhatWasAskedBefore) {
    {
        // The second argument puts off the loading. This one goes out of scope with music still
        // waiting and the loading never begun.
        engine::Audio unbegun(true, true);
        unbegun.PlayMusic(wav_.string(), true, 1.f);
    }
    engine::Audio audio(true, true);
    audio.PlayMusic(wav_.string(), true, 0.5f);
    // Leaves time for a loading begun too early to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(audio.Available()) << "the mixer loads only when the game says so";
    EXPECT_FALSE(audio.LoadingBegun());
    audio.BeginLoading();
    audio.BeginLoading();  // once is enough; again changes nothing
    ASSERT_TRUE(WaitForDevice(audio));
    EXPECT_TRUE(audio.Audible());
}

TEST_F(AudioTest, StoppedBeforeTheDeviceOpensStaysSilentAndClosingWhileLoadingIsSafe) {
    {
        engine::Audio audio(true);
        audio.PlayMusic(wav_.string(), true, 1.f);
        // The stop must also cancel the waiting request, or the music would start when the device
        // opens.
        audio.StopMusic();
        ASSERT_TRUE(WaitForDevice(audio));
        EXPECT_FALSE(audio.Audible());
    }
    for (int i = 0; i < 3; ++i) {
        engine::Audio audio(true);  // gone again while the mixer is still loading
        audio.PlayMusic(wav_.string(), true, 1.f);
    }
    // With audio off no device ever opens, but the game is still told that its music is playing.
    engine::Audio off(false);
    off.PlayMusic(wav_.string(), true, 1.f);
    EXPECT_TRUE(off.MusicPlaying());
    EXPECT_FALSE(off.Available());
    EXPECT_FALSE(off.Audible());
}

// Music streams from its file while it plays; a program the game starts must not inherit it.
TEST_F(AudioTest, PlayingMusicIsClosedInProgramsTheGameStarts) {
    engine::Audio audio(true);
    ASSERT_TRUE(WaitForDevice(audio));
    audio.PlayMusic(wav_.string(), true, 0.5f);
    ASSERT_TRUE(audio.Audible());
    // Checked before StopMusic(), while the file is still being streamed and therefore open.
    EXPECT_EQ(CloseOnExec(wav_), 1);
    audio.StopMusic();
}

}  // namespace
