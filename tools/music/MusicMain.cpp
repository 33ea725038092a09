// ws-music: renders the game's background tune to a WAV file at build time.
//   ws-music --out res/Audio/bgm.wav [--rate 22050]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Synth.h"
#include "Tune.h"

// Reads the options, renders the tune, writes it to a temporary file and renames that into place.
// Returns 2 for bad arguments and 1 when rendering or writing fails, so a build step can stop on
// either.
int main(int argc, char** argv) {
    std::string out;
    int rate = 22050;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value fails the i + 1 test and ends in the usage
        // message.
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--rate" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which the range check below then
            // rejects.
            rate = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: ws-music --out FILE.wav [--rate HZ]\n");
            return 2;
        }
    }
    if (out.empty() || rate < 8000 || rate > 96000) {
        std::fprintf(stderr, "usage: ws-music --out FILE.wav [--rate HZ] (8000..96000)\n");
        return 2;
    }
    try {
        const music::Tune tune = music::BackgroundTune();
        const auto samples = music::Synth(rate).Render(tune);
        std::error_code ec;
        const auto dir = std::filesystem::path(out).parent_path();
        // A bare file name has an empty parent and needs no folder. A failure here shows up when
        // the file is opened.
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
        // Written beside the target and renamed, so an interrupted build never leaves half a file.
        const std::string temp = out + ".tmp";
        if (!music::WriteWav(temp.c_str(), samples, rate)) {
            std::fprintf(stderr, "ws-music: cannot write %s\n", temp.c_str());
            return 1;
        }
        // WriteWav has closed the file by now, so the rename moves complete contents.
        std::filesystem::rename(temp, out, ec);
        if (ec) {
            std::fprintf(stderr, "ws-music: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
            return 1;
        }
        // One channel, so samples divided by rate is the duration: 441000 at 22050 Hz is 20.0 s.
        std::printf("ws-music: %s, %.1f s at %d Hz\n", out.c_str(),
                    static_cast<double>(samples.size()) / rate, rate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ws-music: %s\n", e.what());
        return 1;
    }
    return 0;
}
