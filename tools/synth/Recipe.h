#pragma once

#include "SoundKind.h"
#include "Voice.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace synth {

// A parsed sound recipe (the format is described in assets/sounds/README.md): global settings,
// the tones of an effect, and the instruments and tracks of a piece of music.
class Recipe {
public:
    // One note of a track: where it falls in steps, how many steps it lasts, its pitches.
    struct Note {
        double step = 0;
        double steps = 1;
        std::vector<double> frequencies; // empty: the instrument's own pitch
        double gain = 0;                 // dB, from accent marks
    };
    struct Track {
        std::string instrument;
        double stepsPerBeat = 2;
        double fromBar = 0;
        double gain = 0;
        double transpose = 0;
        double lengthSteps = 0;
        std::vector<Note> notes;
        int line = 0;
    };

    // Parses a recipe; `source` names it in error messages ("click.sound:3: ...").
    static std::optional<Recipe> parse(const std::string& text, const std::string& source,
                                       std::string& error);

    double length = 0;               // seconds; 0: as long as what sounds
    double gain = 0;                 // dB on the mix
    std::optional<double> normalize; // peak in dBFS
    std::optional<SoundKind> kind;   // declared; else the recipe's folder decides
    bool stereo = false;
    bool loop = false;
    double tempo = 120;
    double beatsPerBar = 4;
    double bars = 0;
    double echoTime = 0, echoFeedback = 0, echoMix = 0;
    std::uint64_t seed = 1;

    std::vector<Voice> tones;
    std::map<std::string, Voice> instruments;
    std::vector<Track> tracks;

    double secondsPerBeat() const { return 60.0 / tempo; }
};

// Frequency of a note name such as "A4" (440 Hz), "F#3" or "Bb5"; null when it is none.
std::optional<double> noteFrequency(const std::string& name);

} // namespace synth
