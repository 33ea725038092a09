#pragma once
// Renders a tune to mono samples. The loop is rendered as a ring: a note that rings past the end
// carries on at the start, so the file loops without a click or a gap.
#include <cstdint>
#include <vector>

#include "Tune.h"

namespace music {

class Synth {
public:
    explicit Synth(int sampleRate) : rate_(sampleRate) {}

    // The whole loop as 16-bit samples, peak-normalised. The same tune gives the same samples.
    std::vector<int16_t> Render(const Tune& tune) const;

private:
    void Lead(std::vector<float>& ring, const NoteEvent& e, double spb) const;
    void Bass(std::vector<float>& ring, const NoteEvent& e, double spb) const;
    void Chord(std::vector<float>& ring, const NoteEvent& e, double spb) const;
    void Kick(std::vector<float>& ring, const NoteEvent& e, double spb) const;
    void Snare(std::vector<float>& ring, const NoteEvent& e, double spb, uint32_t seed) const;
    void Hat(std::vector<float>& ring, const NoteEvent& e, double spb, uint32_t seed) const;

    int rate_;
};

// A RIFF/WAVE file of 16-bit mono PCM. False when it cannot be written.
bool WriteWav(const char* path, const std::vector<int16_t>& samples, int sampleRate);

}  // namespace music
