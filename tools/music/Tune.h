#pragma once
// The background tune, written as notes: a cheerful 16-bar loop in C major at 120 beats a minute
// with a lead melody, an oom-pah bass, off-beat chord plucks and a light drum kit.
#include <string>
#include <vector>

namespace music {

enum class Voice { Lead, Bass, Chord, Kick, Snare, Hat };

struct NoteEvent {
    Voice voice;
    double start = 0;      // beats from the start of the loop
    double length = 0;     // beats
    double frequency = 0;  // Hz; unused by the drums
    double velocity = 1;   // 0..1
};

struct Tune {
    double beatsPerMinute = 120;
    int bars = 16;
    int beatsPerBar = 4;
    std::vector<NoteEvent> events;
    double LengthBeats() const { return static_cast<double>(bars * beatsPerBar); }
    double SecondsPerBeat() const { return 60.0 / beatsPerMinute; }
};

// Frequency of a note name such as "C5", "F#4" or "Bb3" (A4 = 440 Hz); throws for anything else.
double NoteFrequency(const std::string& name);

// Our loop.
Tune BackgroundTune();

}  // namespace music
