#include "Effects.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace music {
namespace {
constexpr double kFullTurn = 6.283185307179586;

struct WhiteNoise {
    uint32_t state;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// A voice sampled over `seconds`: f(t) gives the signal at time t.
std::vector<double> Render(int rate, double seconds, const std::function<double(double)>& f) {
    std::vector<double> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i) out[i] = f(static_cast<double>(i) / rate);
    return out;
}

// A sine whose pitch glides exponentially from f0 to f1 over `glide` seconds, integrated so the
// phase stays smooth.
struct Glide {
    double f0, f1, glide, phase = 0, last = 0;
    double At(double t) {
        const double k = std::min(1.0, t / glide);
        const double f = f0 * std::pow(f1 / f0, k);
        phase += f * (t - last);
        last = t;
        return std::sin(kFullTurn * phase);
    }
};

// A bell-like note: a sine with a little of its octave and twelfth, struck and decaying.
double Bell(double t, double f, double decay) {
    if (t < 0) return 0;
    const double p = kFullTurn * f * t;
    const double attack = std::min(1.0, t / 0.003);
    return attack * std::exp(-t / decay) *
           (std::sin(p) + 0.35 * std::sin(2 * p) * std::exp(-t / (decay * 0.5)) +
            0.12 * std::sin(3 * p) * std::exp(-t / (decay * 0.3)));
}

// Scaled to its peak, with short fades so it starts and ends at silence.
std::vector<int16_t> Finish(std::vector<double> v, int rate, double peakDb) {
    const size_t in = static_cast<size_t>(0.002 * rate), out = static_cast<size_t>(0.006 * rate);
    for (size_t i = 0; i < std::min(in, v.size()); ++i)
        v[i] *= static_cast<double>(i) / static_cast<double>(in);
    for (size_t i = 0; i < std::min(out, v.size()); ++i)
        v[v.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
    double peak = 0;
    for (double s : v) peak = std::max(peak, std::fabs(s));
    const double gain = peak > 0 ? std::pow(10.0, peakDb / 20.0) / peak : 0;
    std::vector<int16_t> samples(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lround(v[i] * gain * 32767.0));
    return samples;
}
}  // namespace

double PeakDb(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak > 0 ? 20.0 * std::log10(peak / 32767.0) : -200.0;
}

std::vector<Effect> RenderEffects(int rate) {
    std::vector<Effect> effects;
    auto add = [&](std::string name, double peakDb, std::vector<double> v) {
        effects.push_back({name, peakDb, Finish(std::move(v), rate, peakDb)});
    };
    {  // tap: a soft, high tick, the quietest (it follows every button)
        Glide g{1800, 1100, 0.03};
        add("tap", -16, Render(rate, 0.05, [&](double t) { return g.At(t) * std::exp(-t / 0.012); }));
    }
    {  // put on: a bright upward pop
        Glide g{520, 1250, 0.07};
        add("puton", -11, Render(rate, 0.14, [&](double t) {
                const double v = g.At(t);
                return (0.8 * v + 0.2 * v * v * v) * std::exp(-t / 0.045);
            }));
    }
    {  // save: a two-note chime, a fourth up
        add("save", -10, Render(rate, 0.45, [&](double t) {
                return Bell(t, 1318.5, 0.12) + 0.9 * Bell(t - 0.09, 1760, 0.16);
            }));
    }
    {  // the camera's shutter: two clicks of bright noise, the blades opening and closing
        WhiteNoise n{0x5EED};
        double last = 0;
        add("shutter", -10, Render(rate, 0.16, [&](double t) {
                const double x = n.Next(), bright = x - last;  // first difference: a cheap high-pass
                last = x;
                auto click = [](double u) { return u < 0 ? 0.0 : std::exp(-u / 0.008); };
                return bright * (click(t) + 0.75 * click(t - 0.075)) +
                       0.3 * std::sin(kFullTurn * 2400 * t) * click(t);
            }));
    }
    {  // unlock: a rising sparkle, C E G C
        const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
        add("unlock", -10, Render(rate, 0.62, [&](double t) {
                double v = 0;
                for (int i = 0; i < 4; ++i)
                    v += Bell(t - 0.07 * i, notes[i], 0.14 + 0.05 * i) * (i == 3 ? 1.0 : 0.8);
                return v;
            }));
    }
    {  // delete: a soft falling whoop
        Glide g{820, 330, 0.18};
        add("delete", -11,
            Render(rate, 0.22, [&](double t) { return g.At(t) * std::sin(kFullTurn * t / 0.44); }));
    }
    {  // dropped on the delete zone: a puff of air with a falling tone under it
        WhiteNoise n{0xD0D0};
        Glide g{640, 300, 0.15};
        double low = 0;
        add("drop", -11, Render(rate, 0.2, [&](double t) {
                low += 0.35 * (n.Next() - low);  // a soft one-pole low-pass: a breathy puff
                const double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.06);
                return env * (0.9 * low + 0.6 * g.At(t));
            }));
    }
    return effects;
}

}  // namespace music
