// ws-music: renders the game's background tune and its sound effects to WAV files at build time.
//   ws-music --out res/Audio/bgm.wav [--rate 22050]
//   ws-music --effects res/Audio [--rate 22050]   one sfx_NAME.wav each, with a table of their
//                                                 lengths and peak levels
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Effects.h"
#include "Synth.h"
#include "Tune.h"

namespace {
// Written beside the target and renamed, so an interrupted build never leaves half a file.
bool WriteAtomically(const std::string& out, const std::vector<int16_t>& samples, int rate) {
    std::error_code ec;
    const auto dir = std::filesystem::path(out).parent_path();
    // A bare file name such as bgm.wav has no parent path and needs no folder. The error code is
    // not looked at; the result of WriteWav decides.
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    const std::string temp = out + ".tmp";
    if (!music::WriteWav(temp.c_str(), samples, rate)) {
        std::fprintf(stderr, "ws-music: cannot write %s\n", temp.c_str());
        return false;
    }
    // The temporary name is the target plus .tmp, so both are in one folder and the rename can
    // replace an existing file in one step.
    std::filesystem::rename(temp, out, ec);
    if (ec) {
        std::fprintf(stderr, "ws-music: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

// Returns the process exit code. It stops at the first file that cannot be written; effects
// written before it stay in place.
int Effects(const std::string& dir, int rate) {
    std::printf("ws-music: sound effects at %d Hz\n", rate);
    std::printf("  %-8s %8s %10s %8s\n", "effect", "length", "peak", "samples");
    for (const music::Effect& e : music::RenderEffects(rate)) {
        if (!WriteAtomically(dir + "/sfx_" + e.name + ".wav", e.samples, rate)) return 1;
        int peak = 0;
        for (int16_t s : e.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        // Length follows from the sample count: tap at 22050 Hz has 1102 samples, printed as 50
        // ms.
        std::printf("  %-8s %6.0f ms %6.1f dBFS %8d (largest %d of 32767)\n", e.name.c_str(),
                    1000.0 * static_cast<double>(e.samples.size()) / rate, music::PeakDb(e.samples),
                    static_cast<int>(e.samples.size()), peak);
    }
    return 0;
}
}  // namespace

// Exit codes: 0 when done, 1 when rendering or writing the tune or writing an effect fails, 2 for
// bad arguments.
int main(int argc, char** argv) {
    std::string out, effects;
    int rate = 22050;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value fails this test and ends in the usage message.
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--effects" && i + 1 < argc) {
            effects = argv[++i];
        } else if (a == "--rate" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which the range checks below reject.
            rate = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: ws-music --out FILE.wav [--rate HZ]\n");
            return 2;
        }
    }
    // Effects are rendered only when no --out is given; with both options the tune alone is made.
    // A rate out of range falls through to the message below.
    if (!effects.empty() && out.empty() && rate >= 8000 && rate <= 96000) return Effects(effects, rate);
    if (out.empty() || rate < 8000 || rate > 96000) {
        std::fprintf(stderr, "usage: ws-music --out FILE.wav [--rate HZ] (8000..96000)\n");
        return 2;
    }
    try {
        const music::Tune tune = music::BackgroundTune();
        const auto samples = music::Synth(rate).Render(tune);
        if (!WriteAtomically(out, samples, rate)) return 1;
        std::printf("ws-music: %s, %.1f s at %d Hz\n", out.c_str(),
                    static_cast<double>(samples.size()) / rate, rate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ws-music: %s\n", e.what());
        return 1;
    }
    return 0;
}
