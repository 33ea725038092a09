#pragma once
// The game's short sound effects, made by the same synthesizer as the tune: a tap, an item put on,
// a save, the camera's shutter, an unlock, a delete and a drop on the delete zone. Each is short,
// starts and ends at silence (no click), keeps its energy above what a phone speaker cannot play
// (a few hundred hertz) and peaks well below full scale, so that it stays clean on a phone's
// speaker also over the music.
#include <cstdint>
#include <string>
#include <vector>

namespace music {

struct Effect {
    std::string name;    // the file is "sfx_" + name + ".wav"
    double peakDb = -9;  // loudest sample, dB below full scale
    std::vector<int16_t> samples;
};

// Every effect rendered at `sampleRate`; the same rate gives the same samples.
std::vector<Effect> RenderEffects(int sampleRate);

// The loudest sample of a rendering, in dB relative to full scale (32767).
double PeakDb(const std::vector<int16_t>& samples);

}  // namespace music
