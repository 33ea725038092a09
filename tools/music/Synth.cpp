/*
 * Turns a list of note events into 16-bit mono samples and writes them as a WAV file. Render makes
 * one buffer exactly as long as the tune, and each voice method adds its sound to it through Put,
 * which wraps past the end so that tails and echoes continue at the start and the tune loops
 * without a gap. The finished mix is then scaled to a fixed peak. Noise comes from computed seeds,
 * so the same tune and rate repeat the same drums.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace music {
namespace {
constexpr double kTwoPi = 6.283185307179586;

// Linear attack, exponential-ish decay to a sustain level, linear release after the gate.
double Envelope(double t, double gate, double attack, double decay, double sustain, double release) {
    double level;
    if (t < attack)
        level = t / attack;
    else
        level = sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
    // The release scales whatever level was reached, so a note let go during its attack or decay
    // also fades smoothly to zero.
    if (t > gate) level *= std::max(0.0, 1 - (t - gate) / release);
    return level;
}

// Band-limited step correction for the pulse wave (keeps the high notes from sounding gritty).
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Small deterministic noise source for the drums.
struct Noise {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, which are the least random in this kind of generator. The
        // remaining 24 bits fit a float exactly and map to the range from -1 up to, but not
        // including, 1.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

void Put(std::vector<float>& ring, long index, double value) {
    const long n = static_cast<long>(ring.size());
    // The second modulo handles negative indices, since % keeps the sign: with 100 samples, 105
    // goes to 5 and -3 to 97. Values are added, so overlapping notes mix.
    ring[static_cast<size_t>(((index % n) + n) % n)] += static_cast<float>(value);
}
}  // namespace

// Mixes a pulse wave with a sine of the same phase. Each sample is put in twice, the second time
// 0.75 of a beat later at about a third of the level. `spb` is seconds per beat, and the release
// runs on after the note's written length.
void Synth::Lead(std::vector<float>& ring, const NoteEvent& e, double spb) const {
    const double gate = e.length * spb, release = 0.07, total = gate + release;
    const long first = std::lround(e.start * spb * rate_);
    const long count = static_cast<long>(total * rate_);
    double phase = 0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate_;
        // A touch of vibrato once the note has settled.
        const double vib = t > 0.18 ? 1 + 0.004 * std::sin(kTwoPi * 5.5 * (t - 0.18)) : 1;
        const double dt = e.frequency * vib / rate_;
        // The phase is accumulated because the step varies with the vibrato. At 441 Hz and 22050
        // samples per second the step is 0.02 cycles.
        phase += dt;
        if (phase >= 1) phase -= 1;
        const double duty = 0.3;
        double pulse = phase < duty ? 1.0 : -1.0;
        pulse += PolyBlep(phase, dt);
        // Shifts the phase so that the falling edge at 0.3 lands on the wrap, where PolyBlep acts.
        // The correction is subtracted because this edge goes down.
        double shifted = phase + (1 - duty);
        if (shifted >= 1) shifted -= 1;
        pulse -= PolyBlep(shifted, dt);
        const double soft = std::sin(kTwoPi * phase);  // rounds the tone off
        const double v = (0.55 * pulse + 0.45 * soft) * Envelope(t, gate, 0.006, 0.09, 0.6, release);
        Put(ring, first + i, 0.22 * e.velocity * v);
        // Echo three eighths later, quieter.
        Put(ring, first + i + std::lround(0.75 * spb * rate_), 0.07 * e.velocity * v);
    }
}

void Synth::Bass(std::vector<float>& ring, const NoteEvent& e, double spb) const {
    const double gate = e.length * spb, release = 0.05, total = gate + release;
    const long first = std::lround(e.start * spb * rate_);
    const long count = static_cast<long>(total * rate_);
    double phase = 0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate_;
        phase += e.frequency / rate_;
        if (phase >= 1) phase -= 1;
        // A triangle from -1 at phase 0 up to 1 at 0.5 and back. It has no jumps, so it needs no
        // PolyBlep.
        const double tri = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
        const double v =
            (0.8 * tri + 0.2 * std::sin(kTwoPi * phase)) * Envelope(t, gate, 0.005, 0.12, 0.7, release);
        Put(ring, first + i, 0.3 * e.velocity * v);
    }
}

void Synth::Chord(std::vector<float>& ring, const NoteEvent& e, double spb) const {
    const double gate = e.length * spb, release = 0.06, total = gate + release;
    const long first = std::lround(e.start * spb * rate_);
    const long count = static_cast<long>(total * rate_);
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate_;
        // The pitch is constant, so the phase comes straight from the time. The second and third
        // harmonics are added at lower levels, and the low sustain of 0.25 makes the note sound
        // plucked.
        const double p = kTwoPi * e.frequency * t;
        const double v = (std::sin(p) + 0.3 * std::sin(2 * p) + 0.1 * std::sin(3 * p)) *
                         Envelope(t, gate, 0.004, 0.07, 0.25, release);
        Put(ring, first + i, 0.06 * e.velocity * v);
    }
}

// Plays for a fixed 0.22 s whatever the event's length.
void Synth::Kick(std::vector<float>& ring, const NoteEvent& e, double spb) const {
    const long first = std::lround(e.start * spb * rate_);
    const long count = static_cast<long>(0.22 * rate_);
    double phase = 0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate_;
        // The pitch drops from 158 Hz towards 48 Hz and is near 88 Hz after 0.03 s. Because it
        // changes, the phase has to be summed step by step; multiplying the current frequency by
        // the time would bend the pitch wrongly.
        const double f = 48 + 110 * std::exp(-t / 0.03);
        phase += f / rate_;
        const double v = std::sin(kTwoPi * phase) * std::exp(-t / 0.07) * std::min(1.0, t / 0.002);
        Put(ring, first + i, 0.42 * e.velocity * v);
    }
}

void Synth::Snare(std::vector<float>& ring, const NoteEvent& e, double spb, uint32_t seed) const {
    const long first = std::lround(e.start * spb * rate_);
    const long count = static_cast<long>(0.16 * rate_);
    Noise noise{seed};
    float last = 0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate_;
        const float n = noise.Next();
        const float bright = n - last;  // first difference: a cheap high-pass
        last = n;
        // A short 190 Hz tone under the noise. It dies away faster than the noise, with a time
        // constant of 0.03 s against 0.05 s.
        const double body = std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.03);
        const double v = (0.5 * bright * std::exp(-t / 0.05) + 0.5 * body) * std::min(1.0, t / 0.001);
        Put(ring, first + i, 0.2 * e.velocity * v);
    }
}

void Synth::Hat(std::vector<float>& ring, const NoteEvent& e, double spb, uint32_t seed) const {
    const long first = std::lround(e.start * spb * rate_);
    // After 0.05 s the decay has fallen to about 1.5 percent, so cutting it off there leaves
    // hardly any step.
    const long count = static_cast<long>(0.05 * rate_);
    Noise noise{seed};
    float last = 0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate_;
        const float n = noise.Next();
        const float bright = n - last;
        last = n;
        Put(ring, first + i, 0.07 * e.velocity * bright * std::exp(-t / 0.012));
    }
}

std::vector<int16_t> Synth::Render(const Tune& tune) const {
    const double spb = tune.SecondsPerBeat();
    const size_t length = static_cast<size_t>(std::lround(tune.LengthBeats() * spb * rate_));
    std::vector<float> ring(length, 0.0f);
    uint32_t seed = 12345;
    for (const NoteEvent& e : tune.events) {
        // Stepped for every event, not just drums, so each hit gets its own noise. Inserting an
        // event therefore changes the noise of all later snares and hats.
        seed = seed * 747796405u + 2891336453u;
        switch (e.voice) {
            case Voice::Lead:
                Lead(ring, e, spb);
                break;
            case Voice::Bass:
                Bass(ring, e, spb);
                break;
            case Voice::Chord:
                Chord(ring, e, spb);
                break;
            case Voice::Kick:
                Kick(ring, e, spb);
                break;
            case Voice::Snare:
                Snare(ring, e, spb, seed);
                break;
            case Voice::Hat:
                Hat(ring, e, spb, seed);
                break;
        }
    }
    // The sum of the voices has no fixed limit, so the gain can be chosen only after all are
    // mixed. A peak of 1.7 gives a gain of 0.5, and silence keeps 1 to avoid dividing by zero.
    float peak = 0;
    for (float s : ring) peak = std::max(peak, std::fabs(s));
    const float gain = peak > 0 ? 0.85f / peak : 1.0f;
    std::vector<int16_t> out(length);
    // The peak ends near 0.85 * 32767, about 27852, so the cast to 16 bits cannot overflow.
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<int16_t>(std::lround(ring[i] * gain * 32767.0f));
    return out;
}

bool WriteWav(const char* path, const std::vector<int16_t>& samples, int sampleRate) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    // Bytes are written one by one, low first, because WAV is little-endian whatever the machine.
    auto u32 = [&](uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // Counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8 for the
    // data chunk header, plus the samples.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(sampleRate));
    // Bytes per second, at two bytes for each mono sample. The next two fields are bytes per frame
    // and bits per sample.
    u32(static_cast<uint32_t>(sampleRate) * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    // Read before fclose, after which the stream may not be used. fclose comes first in the return
    // so that the file is closed even after an error, and its own result catches a failed final
    // flush.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace music
