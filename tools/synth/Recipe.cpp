/*
 * Reads a sound recipe, a line-based text, into a Recipe. The text is first cut into statements,
 * then each statement is dispatched on its first word and writes straight into the recipe being
 * built. Statements run from top to bottom, so an instrument must stand above the tones and tracks
 * that use it, and a seed affects only what follows it. The first error stops the parse with its
 * source and line, and the half-filled recipe is dropped. Rules that concern the whole recipe are
 * tested after the last statement.
 */
#include "Recipe.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

namespace synth {

namespace {

// The line is where the statement starts, so an error in an indented continuation is reported at
// that first line.
struct Statement {
    int line;
    std::string text;
};

// Strips comments ('#' at the start of a line or after a blank, so "F#4" stays) and joins
// indented lines to the statement above them.
std::vector<Statement> statements(const std::string& text) {
    std::vector<Statement> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The comment goes before the blank test, so a line holding only a comment counts as
        // blank. It neither starts a statement nor ends one, and indented lines after it still
        // join the statement above.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.erase(i);
                break;
            }
        }
        // Files with CRLF line ends leave a carriage return behind, which would otherwise stick to
        // the last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        if (blank) continue;
        const bool continued = line[0] == ' ' || line[0] == '\t';
        // An indented line with no statement above it has nothing to join and starts its own.
        if (continued && !out.empty()) {
            out.back().text += " " + line;
        } else {
            out.push_back({number, line});
        }
    }
    return out;
}

// Any run of blanks separates, so no word is ever empty.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Accepts a number only if it fills the whole text and is finite. The plus is dropped because
// from_chars does not take one, so "+3" reads as 3.
bool toNumber(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Empty pieces are kept, unlike in words: "1,,2" gives three pieces and an empty text gives one.
// Callers then reject the empty piece as a bad number or name instead of silently skipping it.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

struct Formants {
    char name;
    double f1, f2, f3;
};
// Vowel formants of an adult male voice; `formant=` scales them for smaller voices.
constexpr Formants kVowels[] = {
    {'a', 730, 1090, 2440}, {'e', 530, 1840, 2480}, {'i', 270, 2290, 3010},
    {'o', 570, 840, 2410},  {'u', 300, 870, 2240},
};

// Every method returns true on success and false after fail has written the message, so calls
// chain with && and a failure passes straight up. Source and error are held by reference and must
// outlive the parser.
class Parser {
public:
    Parser(const std::string& source, std::string& error) : _source(source), _error(error) {}

    // Always false, so a caller can return it directly or write a check as "condition ||
    // fail(...)".
    bool fail(int line, const std::string& why) {
        _error = _source + ":" + std::to_string(line) + ": " + why;
        return false;
    }

    // Words count from the statement's own name at 0, so its first argument is at 1.
    bool numberArg(const Statement& s, const std::vector<std::string>& w, std::size_t i, double& out) {
        if (i >= w.size()) return fail(s.line, "'" + w[0] + "' needs a number");
        if (!toNumber(w[i], out)) return fail(s.line, "'" + w[i] + "' is not a number");
        return true;
    }

    // The count must match exactly: a key with two targets rejects both "5" and "5,6,7". Targets
    // are filled from left to right, so an error may leave the earlier ones changed.
    bool numbers(int line, const std::string& key, const std::string& value, std::vector<double*> outs) {
        const auto parts = split(value, ',');
        if (parts.size() != outs.size()) {
            return fail(line, key + " takes " + std::to_string(outs.size()) + " numbers separated by commas");
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!toNumber(parts[i], *outs[i]))
                return fail(line, "'" + parts[i] + "' is not a number in " + key);
        }
        return true;
    }

    // The target is assigned only after the text has parsed, and the message gets the key put in
    // front.
    bool curve(int line, const std::string& key, const std::string& value, Curve::Scale scale, Curve& out) {
        std::string why;
        auto c = Curve::parse(value, scale, why);
        if (!c) return fail(line, key + ": " + why);
        out = *c;
        return true;
    }

    bool vowels(int line, const std::string& value, Voice& v) {
        std::array<std::string, 3> texts;
        for (const std::string& piece : split(value, '>')) {
            const std::size_t atSign = piece.find('@');
            const std::string name = piece.substr(0, atSign);
            // The time keeps its '@' and is passed on unchecked; a bad one is reported by the
            // curve parser.
            const std::string when = atSign == std::string::npos ? "" : piece.substr(atSign);
            const Formants* found = nullptr;
            for (const Formants& f : kVowels) {
                if (name.size() == 1 && name[0] == f.name) found = &f;
            }
            if (!found) return fail(line, "unknown vowel '" + name + "' (a, e, i, o, u)");
            const double fs[3] = {found->f1, found->f2, found->f3};
            for (int k = 0; k < 3; ++k) {
                if (!texts[k].empty()) texts[k] += ">";
                std::ostringstream number;
                number << fs[k];
                texts[k] += number.str() + when;
            }
        }
        Voice::Vowels out;
        for (int k = 0; k < 3; ++k) {
            if (!curve(line, "vowel", texts[k], Curve::Scale::Exponential, out.formants[k])) return false;
        }
        v.vowel = out;
        return true;
    }

    // Applies one key to the voice. Keys take effect in the order written, so a later one
    // overrides an earlier one.
    bool voiceParameter(int line, const std::string& key, const std::string& value, Voice& v,
                        const std::map<std::string, Voice>& instruments) {
        using S = Curve::Scale;
        auto num = [&](double& out) {
            if (!toNumber(value, out)) return fail(line, key + ": '" + value + "' is not a number");
            return true;
        };
        // Replaces the whole voice, so keys written before it on the same line are lost and keys
        // after it adjust the copy. Later changes to the instrument do not reach that copy.
        if (key == "use") {
            auto found = instruments.find(value);
            if (found == instruments.end())
                return fail(line, "no instrument '" + value + "' above this line");
            v = found->second;
            return true;
        }
        if (key == "at") return num(v.at);
        if (key == "dur") {
            v.durGiven = true;
            return num(v.dur) && (v.dur >= 0 || fail(line, "dur must not be negative"));
        }
        if (key == "legato") return num(v.legato);
        if (key == "wave") {
            static const std::map<std::string, Wave> waves = {
                {"sine", Wave::Sine}, {"square", Wave::Square},     {"pulse", Wave::Pulse},
                {"saw", Wave::Saw},   {"triangle", Wave::Triangle}, {"noise", Wave::Noise}};
            auto found = waves.find(value);
            if (found == waves.end()) return fail(line, "unknown wave '" + value + "'");
            v.wave = found->second;
            // At duty 0.5 a pulse has the same shape as a square, so a narrower one is chosen. The
            // test runs when this key is read, so a duty written after the wave stands.
            if (v.wave == Wave::Pulse && v.duty == 0.5) v.duty = 0.25;
            return true;
        }
        // The limits themselves are excluded: at 0 or 1 the oscillator would never switch between
        // its two levels.
        if (key == "duty")
            return num(v.duty) && (v.duty > 0 && v.duty < 1 ? true : fail(line, "duty is 0..1"));
        if (key == "freq") return curve(line, key, value, S::Exponential, v.freq);
        if (key == "note") {
            std::string pieces;
            for (const std::string& name : split(value, '>')) {
                const std::size_t atSign = name.find('@');
                auto f = noteFrequency(name.substr(0, atSign));
                if (!f) return fail(line, "unknown note '" + name + "'");
                if (!pieces.empty()) pieces += ">";
                std::ostringstream text;
                // Seventeen digits carry a double through text and back unchanged; the default of
                // six would detune most notes slightly.
                text.precision(17);
                text << *f;
                pieces += text.str() + (atSign == std::string::npos ? "" : name.substr(atSign));
            }
            return curve(line, key, pieces, S::Exponential, v.freq);
        }
        if (key == "bend") return curve(line, key, value, S::Linear, v.bend);
        if (key == "vib") return numbers(line, key, value, {&v.vibRate, &v.vibDepth});
        if (key == "wobble") return numbers(line, key, value, {&v.wobbleRate, &v.wobbleDepth});
        if (key == "fm") return numbers(line, key, value, {&v.fmRatio, &v.fmIndex});
        if (key == "breath") return num(v.breath);
        if (key == "sub") return num(v.sub);
        if (key == "vowel") return vowels(line, value, v);
        if (key == "formant")
            return num(v.formantScale) && (v.formantScale > 0 || fail(line, "formant must be above 0"));
        // Three keys share one parse, and the target is picked only once it has succeeded. The
        // exponential scale makes values of 0 or below an error.
        if (key == "hp" || key == "lp" || key == "bp") {
            Curve c;
            if (!curve(line, key, value, S::Exponential, c)) return false;
            (key == "hp" ? v.hp : key == "lp" ? v.lp : v.bp) = c;
            return true;
        }
        if (key == "q") return num(v.q) && (v.q > 0 || fail(line, "q must be above 0"));
        if (key == "drive") return num(v.drive);
        if (key == "env") {
            // Order matters here: the third number is a level from 0 to 1, the other three are
            // times.
            if (!numbers(line, key, value, {&v.attack, &v.decay, &v.sustain, &v.release})) return false;
            if (v.attack < 0 || v.decay < 0 || v.release < 0 || v.sustain < 0 || v.sustain > 1) {
                return fail(line, "env is attack,decay,sustain,release: times not negative, sustain 0..1");
            }
            return true;
        }
        if (key == "amp") {
            Curve c;
            if (!curve(line, key, value, S::Linear, c)) return false;
            v.amp = c;
            return true;
        }
        if (key == "trem") return numbers(line, key, value, {&v.tremRate, &v.tremDepth});
        if (key == "grain") return numbers(line, key, value, {&v.grainRate, &v.grainDepth});
        if (key == "gain") return num(v.gain);
        if (key == "pan") return num(v.pan) && (std::abs(v.pan) <= 1 || fail(line, "pan is −1..1"));
        if (key == "repeat") {
            double n = 0;
            if (!num(n)) return false;
            // Checked while still a double, so the conversion to int below is exact and cannot
            // overflow.
            if (n < 1 || n > 1000 || n != std::floor(n))
                return fail(line, "repeat is a whole number 1..1000");
            v.repeat = static_cast<int>(n);
            return true;
        }
        if (key == "every") return num(v.every);
        if (key == "shift") return num(v.shift);
        if (key == "fade") return num(v.fade);
        if (key == "vary") return num(v.vary);
        if (key == "scatter") return num(v.scatter);
        if (key == "seed") {
            double s = 0;
            // A negative value is refused before the cast, because converting it to an unsigned
            // type is undefined.
            if (!num(s) || s < 0) return fail(line, "seed is a whole number");
            v.seed = static_cast<std::uint64_t>(s);
            // Keeps the statement from replacing this seed with one derived from the recipe's.
            v.seedGiven = true;
            return true;
        }
        return fail(line, "unknown parameter '" + key + "'");
    }

    // Reads key=value words starting at `from`, which skips the statement's name and, for an
    // instrument, its own name too. Only the first '=' splits, and a word that begins with one has
    // no key and is refused.
    bool voice(int line, const std::vector<std::string>& w, std::size_t from, Voice& v,
               const std::map<std::string, Voice>& instruments) {
        for (std::size_t i = from; i < w.size(); ++i) {
            const std::size_t eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0)
                return fail(line, "expected key=value, got '" + w[i] + "'");
            if (!voiceParameter(line, w[i].substr(0, eq), w[i].substr(eq + 1), v, instruments)) return false;
        }
        return true;
    }

    // Splits at the first colon: settings before it, notes after it. Each note token takes one
    // step of the grid, and bar lines take none. "C4 - | . E4" puts C4 at step 0 and lengthens it
    // by one, rests at step 2, puts E4 at step 3 and is 4 steps long.
    bool track(const Statement& s, Recipe& r) {
        const std::size_t colon = s.text.find(':');
        if (colon == std::string::npos)
            return fail(s.line, "a track is 'track INSTRUMENT [steps=N ...]: notes'");
        const auto head = words(s.text.substr(0, colon));
        if (head.size() < 2) return fail(s.line, "a track names its instrument");
        Recipe::Track t;
        t.instrument = head[1];
        t.line = s.line;
        if (!r.instruments.count(t.instrument))
            return fail(s.line, "no instrument '" + t.instrument + "' above this line");
        for (std::size_t i = 2; i < head.size(); ++i) {
            const std::size_t eq = head[i].find('=');
            const std::string key = head[i].substr(0, eq),
                              value = eq == std::string::npos ? "" : head[i].substr(eq + 1);
            // All settings are plain numbers, so the key only chooses where to store one. A key
            // without '=' has an empty value and fails as not a number.
            double* target = key == "steps"       ? &t.stepsPerBeat
                             : key == "from"      ? &t.fromBar
                             : key == "gain"      ? &t.gain
                             : key == "transpose" ? &t.transpose
                                                  : nullptr;
            if (!target) return fail(s.line, "unknown track parameter '" + key + "'");
            if (!toNumber(value, *target)) return fail(s.line, key + ": '" + value + "' is not a number");
        }
        if (t.stepsPerBeat <= 0) return fail(s.line, "steps must be above 0");
        double step = 0;
        // An index, not a pointer, since adding a note may move the vector's contents.
        std::optional<std::size_t> held; // the note a '-' lengthens
        for (const std::string& token : words(s.text.substr(colon + 1))) {
            if (token == "|") continue;
            if (token == ".") {
                // A rest ends the held note, so a '-' after it lengthens nothing and just passes a
                // step of silence.
                held.reset();
                step += 1;
                continue;
            }
            if (token == "-") {
                if (held) t.notes[*held].steps += 1;
                step += 1;
                continue;
            }
            Recipe::Note note;
            note.step = step;
            std::string body = token;
            // Marks are peeled off the end and add up: "C4!!" adds 8 to the gain, and "C4!?" takes
            // 2 away.
            while (!body.empty() && (body.back() == '!' || body.back() == '?')) {
                note.gain += body.back() == '!' ? 4.0 : -6.0;
                body.pop_back();
            }
            // An "x" gives a note with no frequencies of its own. Any other body is one name or a
            // chord: "C4+E4+G4" yields three frequencies in one note.
            if (body != "x") {
                for (const std::string& name : split(body, '+')) {
                    auto f = noteFrequency(name);
                    if (!f) return fail(s.line, "unknown note '" + name + "' in '" + token + "'");
                    // Transposition is in semitones, so 12 doubles the frequency and -12 halves
                    // it.
                    note.frequencies.push_back(*f * std::pow(2.0, t.transpose / 12.0));
                }
            }
            t.notes.push_back(note);
            held = t.notes.size() - 1;
            step += 1;
        }
        t.lengthSteps = step;
        // Catches a track with nothing after the colon, or only bar lines. Rests do count as
        // steps, so a track of rests passes.
        if (step == 0) return fail(s.line, "the track has no steps");
        r.tracks.push_back(std::move(t));
        return true;
    }

    // Dispatches on the first word; reading it unchecked relies on blank lines having been dropped
    // earlier.
    bool statement(const Statement& s, Recipe& r) {
        const auto w = words(s.text);
        const std::string& name = w[0];
        double value = 0;
        if (name == "length") return numberArg(s, w, 1, r.length);
        if (name == "gain") return numberArg(s, w, 1, r.gain);
        if (name == "normalize") {
            if (!numberArg(s, w, 1, value)) return false;
            if (value > 0) return fail(s.line, "normalize takes a peak at or below 0 dBFS");
            r.normalize = value;
            return true;
        }
        if (name == "kind") {
            if (w.size() != 2) return fail(s.line, "kind takes one of music, effect, interface, jingle");
            r.kind = kindNamed(w[1]);
            if (!r.kind) return fail(s.line, "unknown kind '" + w[1] + "' (music, effect, interface, jingle)");
            return true;
        }
        // The assignment yields true, which doubles as the success result.
        if (name == "stereo") return (r.stereo = true);
        if (name == "loop") return (r.loop = true);
        if (name == "tempo")
            return numberArg(s, w, 1, r.tempo) && (r.tempo > 0 || fail(s.line, "tempo must be above 0"));
        if (name == "bars")
            return numberArg(s, w, 1, r.bars) && (r.bars > 0 || fail(s.line, "bars must be above 0"));
        if (name == "beats") {
            return numberArg(s, w, 1, r.beatsPerBar) &&
                   (r.beatsPerBar > 0 || fail(s.line, "beats must be above 0"));
        }
        if (name == "seed") {
            if (!numberArg(s, w, 1, value)) return false;
            // Clamped at 0 first, since a negative double has no defined unsigned value.
            r.seed = static_cast<std::uint64_t>(std::max(0.0, value));
            return true;
        }
        if (name == "echo") {
            // Set before the arguments are read, so the optional third one can replace it.
            r.echoMix = 0.3;
            if (!numberArg(s, w, 1, r.echoTime) || !numberArg(s, w, 2, r.echoFeedback)) return false;
            if (w.size() > 3 && !numberArg(s, w, 3, r.echoMix)) return false;
            // Feedback stays below 1 so that each repeat is weaker than the one before and the
            // echo dies out.
            if (r.echoTime <= 0 || r.echoFeedback < 0 || r.echoFeedback >= 1) {
                return fail(s.line, "echo is TIME (above 0) FEEDBACK (0..1) [MIX]");
            }
            return true;
        }
        if (name == "tone") {
            Voice v;
            if (!voice(s.line, w, 1, v, r.instruments)) return false;
            // The count of tones so far gives each tone its own seed while the same recipe always
            // gets the same ones: with recipe seed 1, the third tone gets 1000003 + 2 + 1 =
            // 1000006. A seed copied by `use` is replaced unless it was given explicitly.
            if (!v.seedGiven) v.seed = r.seed * 1000003u + r.tones.size() + 1;
            r.tones.push_back(std::move(v));
            return true;
        }
        if (name == "instrument") {
            // A '=' in the second word means the name was left out and a parameter stands in its
            // place.
            if (w.size() < 2 || w[1].find('=') != std::string::npos)
                return fail(s.line, "an instrument needs a name");
            Voice v;
            if (!voice(s.line, w, 2, v, r.instruments)) return false;
            if (!v.seedGiven) v.seed = r.seed * 7919u + r.instruments.size() + 1;
            // Stored only after its parameters parsed, so an instrument cannot use itself while
            // being defined for the first time. Defining a name again replaces the stored voice.
            r.instruments[w[1]] = std::move(v);
            return true;
        }
        if (name == "track") return track(s, r);
        return fail(s.line, "unknown statement '" + name + "'");
    }

private:
    const std::string& _source;
    std::string& _error;
};

} // namespace

std::optional<Recipe> Recipe::parse(const std::string& text, const std::string& source, std::string& error) {
    Recipe recipe;
    Parser parser(source, error);
    for (const Statement& s : statements(text)) {
        if (!parser.statement(s, recipe)) return std::nullopt;
    }
    // Tested only now because `bars` may stand below `loop` in the text.
    if (recipe.loop && recipe.bars <= 0) {
        error = source + ": a loop needs 'bars' (and 'tempo') so that it lasts whole bars";
        return std::nullopt;
    }
    if (recipe.tones.empty() && recipe.tracks.empty()) {
        error = source + ": nothing sounds: add a 'tone' or a 'track'";
        return std::nullopt;
    }
    return recipe;
}

// Takes a capital letter, an optional '#' or 'b' and exactly one octave digit, so "C4", "F#4" and
// "Bb3" pass while "c4", "C10" and "C" give null.
std::optional<double> noteFrequency(const std::string& name) {
    // Semitones above C, because octave numbers change at C and not at A.
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
    int semitone = semitones[name[0] - 'A'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        // May reach -1, which correctly lands in the octave below: Cb4 becomes 59, the same as B3.
        --semitone;
        ++i;
    }
    // The length is compared first, so the digit is read only when it exists; "C#" stops here.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
    // MIDI numbering puts C4 at 12 * 5 + 0 = 60 and A4 at 69. A4 is the 440 Hz reference, and C4
    // comes out near 261.63 Hz.
    const int midi = 12 * (name[i] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

} // namespace synth
