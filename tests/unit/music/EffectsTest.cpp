// The sound effects are short, start and end at silence, stay well below full scale (a phone's
// speaker distorts near it, and they play over the music) and keep their energy where a phone's
// speaker can play it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "Effects.h"

namespace {

// Share of the signal's energy below `hz`, from a plain DFT over a window at its start.
double LowShare(const std::vector<int16_t>& s, int rate, double hz) {
    const size_t n = std::min<size_t>(s.size(), 2048);
    double low = 0, all = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * static_cast<double>(k * i) / static_cast<double>(n);
            re += s[i] * std::cos(a), im -= s[i] * std::sin(a);
        }
        const double e = re * re + im * im;
        all += e;
        if (static_cast<double>(k) * rate / static_cast<double>(n) < hz) low += e;
    }
    return all > 0 ? low / all : 0;
}

TEST(SoundEffectsTest, ShortCleanAndQuietEnoughForAPhone) {
    const int rate = 22050;
    const auto effects = music::RenderEffects(rate);
    std::set<std::string> names;
    std::printf("%-8s %8s %10s\n", "effect", "length", "peak");
    for (const music::Effect& e : effects) {
        names.insert(e.name);
        const double ms = 1000.0 * static_cast<double>(e.samples.size()) / rate;
        const double peak = music::PeakDb(e.samples);
        std::printf("%-8s %6.0f ms %6.1f dBFS\n", e.name.c_str(), ms, peak);
        EXPECT_GT(ms, 30) << e.name;
        EXPECT_LT(ms, 700) << e.name;
        // At the level it was made for, and no sample anywhere near full scale.
        EXPECT_NEAR(peak, e.peakDb, 0.1) << e.name;
        EXPECT_LE(peak, -9.5) << e.name;
        // No click at either end.
        EXPECT_LT(std::abs(e.samples.front()), 200) << e.name;
        EXPECT_LT(std::abs(e.samples.back()), 200) << e.name;
        EXPECT_LT(LowShare(e.samples, rate, 250), 0.2) << e.name;
        // The same rate renders the same samples.
        EXPECT_EQ(e.samples, music::RenderEffects(rate)[&e - effects.data()].samples) << e.name;
    }
    EXPECT_EQ(names, (std::set<std::string>{"tap", "puton", "save", "shutter", "unlock", "delete", "drop"}));
}

}  // namespace
