/*
 * Converts loudness rows to and from single text lines, and lays out a set of rows as a printed
 * table. line and parse must agree on field order, since the fields are told apart by position
 * alone. The table is built in two passes over the same sorted rows: one line per sound, then one
 * summary per kind.
 */
#include "LoudnessTable.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace synth {

namespace {
// Values pass through C varargs, so each must match its place in the pattern and strings must come
// as char pointers. The result is cut at 255 characters.
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}
} // namespace

// The name is not written, so parse has to be given it by its caller. Numbers keep two decimals,
// so a row read back is rounded.
std::string LoudnessRow::line() const {
    return format("%s %c %.2f %.2f %.2f %.2f\n", targetOf(kind).name, momentary ? 'M' : 'I', rendered, shipped,
                  truePeak, gain);
}

std::optional<LoudnessRow> LoudnessRow::parse(const std::string& name, const std::string& line) {
    std::istringstream in(line);
    std::string kindName;
    char measure = 0;
    LoudnessRow row;
    row.name = name;
    // Extraction skips blanks and the newline, and one missing or malformed field fails the whole
    // chain.
    if (!(in >> kindName >> measure >> row.rendered >> row.shipped >> row.truePeak >> row.gain)) return std::nullopt;
    const auto kind = kindNamed(kindName);
    if (!kind || (measure != 'M' && measure != 'I')) return std::nullopt;
    row.kind = *kind;
    row.momentary = measure == 'M';
    return row;
}

std::string loudnessTable(std::vector<LoudnessRow> rows) {
    // Kinds follow their enum order, not the alphabet; names only break ties within a kind.
    std::sort(rows.begin(), rows.end(), [](const LoudnessRow& a, const LoudnessRow& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.name < b.name;
    });
    std::string out = format("%-44s %-9s %7s %9s %9s %10s %8s\n", "sound", "kind", "target", "as made",
                             "shipped", "true peak", "gain");
    for (const LoudnessRow& r : rows) {
        const char measure = r.momentary ? 'M' : 'I';
        out += format("%-44s %-9s %7.1f %7.1f %c %7.1f %c %5.1f dBTP %+5.1f dB\n", r.name.c_str(),
                      targetOf(r.kind).name, targetOf(r.kind).lufs, r.rendered, measure, r.shipped, measure,
                      r.truePeak, r.gain);
    }
    out += "LUFS: I integrated, M the loudest 400 ms of a sound shorter than that\n";
    for (const LoudnessTarget& t : kLoudnessTargets) {
        int count = 0;
        double low = 0, high = 0, peak = 0;
        for (const LoudnessRow& r : rows) {
            if (r.kind != t.kind) continue;
            // The first row of a kind sets the start values. Starting from 0 would keep high at 0
            // when the levels are negative. Shipped levels of -16.2 and -14.9 give a spread of
            // 1.3.
            low = count ? std::min(low, r.shipped) : r.shipped;
            high = count ? std::max(high, r.shipped) : r.shipped;
            peak = count ? std::max(peak, r.truePeak) : r.truePeak;
            ++count;
        }
        if (count == 0) continue;
        out += format("%-9s %3d sounds  %6.1f .. %6.1f LUFS  spread %4.1f LU  highest true peak %5.1f dBTP\n",
                      t.name, count, low, high, high - low, peak);
    }
    return out;
}

} // namespace synth
