/*
 * Builds the loop's score as a flat list of timed note events, with no audio involved. For each
 * bar, the melody text is parsed into lead notes, two chords become bass and plucks, and a fixed
 * drum pattern is added. Events are therefore grouped by bar and part, not sorted by start time.
 * Pitches are spelled as note names and turned into hertz on the way in, so a misspelled note
 * throws while the tune is being built.
 */
#include "Tune.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace music {

// Counts semitones from C within the octave, then converts to a MIDI number, where A4 is 69. "Bb3"
// gives 11 - 1 = 10, then 12 * 4 + 10 = 58, about 233 Hz.
double NoteFrequency(const std::string& name) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument("not a note: " + name);
    int semitone = kSemitone[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        ++semitone, ++i;
    else if (name[i] == 'b')
        --semitone, ++i;
    // The length test comes first, so "C#" with no octave is rejected before its missing digit is
    // read. Exactly one digit, 0 to 8, must end the name.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8')
        throw std::invalid_argument("not a note: " + name);
    const int octave = name[i] - '0';
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

namespace {
// A line of "NOTE:EIGHTHS" words ("R" rests), one bar or more, read in order from `beat`.
double AddLine(Tune& tune, Voice voice, double beat, const std::string& line, double velocity, double gate) {
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        const auto colon = word.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("note without length: " + word);
        const double beats = std::stod(word.substr(colon + 1)) / 2.0;
        const std::string note = word.substr(0, colon);
        // Only the sounding length is scaled by the gate; the beat below advances by the full
        // written length. "E5:2" at gate 0.88 sounds for 0.88 of a beat and the next note starts a
        // whole beat later.
        if (note != "R") tune.events.push_back({voice, beat, beats * gate, NoteFrequency(note), velocity});
        beat += beats;
    }
    return beat;
}

struct Chord {
    const char* root;   // bass root
    const char* fifth;  // bass fifth
    const char* notes[3];
};
// The fifth lies below the root in some chords, which keeps the bass between E2 and E3. The plucks
// stay between D4 and C5, no higher than the lowest lead note.
const Chord kC{"C3", "G2", {"E4", "G4", "C5"}};
const Chord kAm{"A2", "E3", {"E4", "A4", "C5"}};
const Chord kF{"F2", "C3", {"F4", "A4", "C5"}};
const Chord kG{"G2", "D3", {"D4", "G4", "B4"}};
const Chord kEm{"E2", "B2", {"E4", "G4", "B4"}};
const Chord kDm{"D3", "A2", {"D4", "F4", "A4"}};

// Half a bar (two beats) of accompaniment: bass root then fifth, plucks on the off-beats.
void Accompany(Tune& tune, double beat, const Chord& chord) {
    tune.events.push_back({Voice::Bass, beat, 0.85, NoteFrequency(chord.root), 1.0});
    tune.events.push_back({Voice::Bass, beat + 1, 0.85, NoteFrequency(chord.fifth), 0.85});
    for (double off : {0.5, 1.5})
        for (const char* n : chord.notes)
            tune.events.push_back({Voice::Chord, beat + off, 0.35, NoteFrequency(n), 0.55});
}

// Assumes a four-beat bar. A fill replaces the snare on beat 3 with four quarter-beat hits rising
// from 0.45 to 0.81.
void Drums(Tune& tune, double barStart, bool fill) {
    tune.events.push_back({Voice::Kick, barStart, 0.5, 0, 1.0});
    tune.events.push_back({Voice::Kick, barStart + 2, 0.5, 0, 0.9});
    tune.events.push_back({Voice::Snare, barStart + 1, 0.5, 0, 0.8});
    for (int e = 0; e < 8; ++e)
        if (e % 2 == 1) tune.events.push_back({Voice::Hat, barStart + e * 0.5, 0.1, 0, e == 7 ? 0.5 : 0.35});
    if (!fill) {
        tune.events.push_back({Voice::Snare, barStart + 3, 0.5, 0, 0.8});
        return;
    }
    // A little roll into the next phrase.
    for (int s = 0; s < 4; ++s)
        tune.events.push_back({Voice::Snare, barStart + 3 + s * 0.25, 0.25, 0, 0.45 + 0.12 * s});
}
}  // namespace

Tune BackgroundTune() {
    Tune tune;
    // Lead, in eighths: phrase A, its answer, the bridge, and the turn back to the top.
    const char* melody[16] = {
        "E5:2 G5:2 C6:2 G5:2",      "A5:3 G5:1 E5:2 C5:2",      "F5:2 A5:2 G5:2 F5:2", "D5:3 E5:1 D5:2 R:2",
        "E5:2 G5:2 C6:2 E6:2",      "D6:2 C6:1 A5:1 C6:2 A5:2", "A5:2 F5:2 G5:2 B5:2", "C6:4 R:2 G5:2",
        "A5:1 A5:1 A5:2 G5:2 F5:2", "G5:1 G5:1 G5:2 F5:2 D5:2", "E5:2 G5:2 B5:2 G5:2", "A5:3 B5:1 C6:2 A5:2",
        "C6:2 A5:2 F5:2 A5:2",      "B5:2 G5:2 D5:2 G5:2",      "E5:2 G5:2 A5:2 C6:2", "D6:3 C6:1 B5:2 G5:2"};
    // Two chords per bar, one for each half.
    const Chord* harmony[16][2] = {{&kC, &kC}, {&kAm, &kAm}, {&kF, &kF},   {&kG, &kG},
                                   {&kC, &kC}, {&kAm, &kAm}, {&kF, &kG},   {&kC, &kC},
                                   {&kF, &kF}, {&kG, &kG},   {&kEm, &kEm}, {&kAm, &kAm},
                                   {&kF, &kF}, {&kG, &kG},   {&kC, &kAm},  {&kDm, &kG}};
    // Both tables are indexed by bar, so they need an entry for each of tune.bars.
    for (int bar = 0; bar < tune.bars; ++bar) {
        const double start = bar * tune.beatsPerBar;
        const double end = AddLine(tune, Voice::Lead, start, melody[bar], 0.9, 0.88);
        // Exact comparison works because whole eighths are multiples of 0.5, which doubles hold
        // without rounding.
        if (end != start + tune.beatsPerBar)
            throw std::logic_error("melody bar " + std::to_string(bar + 1) + " does not fill the bar");
        Accompany(tune, start, *harmony[bar][0]);
        Accompany(tune, start + 2, *harmony[bar][1]);
        Drums(tune, start, bar % 8 == 7);
    }
    return tune;
}

}  // namespace music
