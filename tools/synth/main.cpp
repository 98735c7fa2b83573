// synth: compiles one sound recipe into an OGG Vorbis file at the loudness of its kind.
//   synth RECIPE OUT.ogg [ROW]       write the sound; ROW: also write its line of the loudness table
//   synth --stats RECIPE...          print length, peak, loudness and the room to its target of each
//   synth --table OUT DIR ROW...     print (and write to OUT) the table of the rows, named by their
//                                    path under DIR
#include "Loudness.h"
#include "LoudnessTable.h"
#include "Recipe.h"
#include "Renderer.h"
#include "SoundCompiler.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads in binary so the bytes arrive unchanged. An empty file gives an empty string, while
// nullopt means it could not be opened and the message is already printed.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "synth: cannot read %s\n", path.string().c_str());
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside the target and renamed, so a failed run never leaves half a file behind.
bool writeFile(const fs::path& out, const void* data, std::size_t size) {
    if (out.has_parent_path()) {
        // A failure here is not reported on its own, because opening the temporary file then fails
        // and gives the message.
        std::error_code ignored;
        fs::create_directories(out.parent_path(), ignored);
    }
    // The suffix goes on the full path, which keeps the temporary in the target's directory so the
    // rename need not cross file systems.
    const fs::path temporary = out.string() + ".part";
    {
        // The inner block ends the stream's life, which flushes and closes the file before it is
        // renamed.
        std::ofstream file(temporary, std::ios::binary);
        file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Also catches a failed open, since writing to a stream that did not open leaves it in a
        // failed state.
        if (!file) {
            std::fprintf(stderr, "synth: cannot write %s\n", temporary.string().c_str());
            return false;
        }
    }
    std::error_code renameError;
    fs::rename(temporary, out, renameError);
    if (renameError) {
        std::fprintf(stderr, "synth: cannot write %s: %s\n", out.string().c_str(), renameError.message().c_str());
        return false;
    }
    return true;
}

// Full scale, 1, is 0 dB and 0.5 is about −6 dB. Silence gives −999, a finite number that still
// prints, instead of minus infinity.
double decibels(double x) { return x > 0 ? 20 * std::log10(x) : -999; }

// A recipe that fails sets the status to 1 but does not stop the run, so the remaining ones are
// still printed.
int printStats(int count, char** paths) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        const auto text = readFile(paths[i]);
        std::string error;
        // Each stage runs only if the one before gave a value, so a single test of loudness below
        // covers the whole chain.
        const auto recipe = text ? synth::Recipe::parse(*text, paths[i], error) : std::nullopt;
        const auto pcm = recipe ? synth::Renderer::render(*recipe, error) : std::nullopt;
        const auto loudness = pcm ? synth::Loudness::measure(*pcm) : std::nullopt;
        if (!loudness) {
            // The text is empty after a failed read, which readFile has already reported.
            if (!error.empty()) std::fprintf(stderr, "synth: %s\n", error.c_str());
            status = 1;
            continue;
        }
        double peak = 0, sum = 0;
        for (const auto& channel : pcm->channels) {
            for (double s : channel) {
                peak = std::max(peak, std::abs(s));
                sum += s;
            }
        }
        // A kind set in the recipe wins over the one derived from its path.
        const auto& target = synth::targetOf(recipe->kind.value_or(synth::kindOfPath(paths[i])));
        // Where the true peak lands once the sound is scaled to its kind's loudness.
        const double peakAtTarget = loudness->truePeak + target.lufs - loudness->lufs;
        std::printf("%-48s %6.3f s  %zu ch  peak %6.1f dBFS  %-9s %6.1f LUFS %c  true peak %6.1f dBTP, "
                    "%+.1f dBTP at its target  dc %+.5f\n",
                    paths[i], pcm->seconds(), pcm->channels.size(), decibels(peak), target.name, loudness->lufs,
                    loudness->momentary ? 'M' : 'I', loudness->truePeak, peakAtTarget,
                    sum / static_cast<double>(pcm->frames() * pcm->channels.size()));
    }
    return status;
}

// The first bad row ends the run before anything is printed to stdout or written, so an existing
// table stays as it was.
int printTable(const fs::path& out, const fs::path& root, int count, char** rowPaths) {
    std::vector<synth::LoudnessRow> rows;
    for (int i = 0; i < count; ++i) {
        const auto text = readFile(rowPaths[i]);
        if (!text) return 1;
        // With DIR "rows", the file "rows/ui/click.txt" is named "ui/click".
        const std::string name = fs::path(rowPaths[i]).lexically_relative(root).replace_extension().string();
        auto row = synth::LoudnessRow::parse(name, *text);
        if (!row) {
            std::fprintf(stderr, "synth: %s is not a row of the loudness table\n", rowPaths[i]);
            return 1;
        }
        rows.push_back(std::move(*row));
    }
    const std::string table = synth::loudnessTable(std::move(rows));
    std::fputs(table.c_str(), stdout);
    return writeFile(out, table.data(), table.size()) ? 0 : 1;
}

int compile(const char* recipePath, const fs::path& out, const char* rowPath) {
    const auto text = readFile(recipePath);
    if (!text) return 1;
    std::string error;
    const auto compiled = synth::SoundCompiler::compile(*text, recipePath, error);
    if (!compiled) {
        std::fprintf(stderr, "synth: %s\n", error.c_str());
        return 1;
    }
    // The sound goes first, so a row is written only for a sound that reached the disk. If the row
    // then fails, the sound stays and the status is 1.
    if (!writeFile(out, compiled->bytes.data(), compiled->bytes.size())) return 1;
    if (!rowPath) return 0;
    // The name is left empty because the table mode takes it from the row file's path.
    synth::LoudnessRow row{"", compiled->kind, compiled->shipped.momentary, compiled->rendered.lufs,
                           compiled->shipped.lufs, compiled->shipped.truePeak, compiled->gain};
    const std::string line = row.line();
    return writeFile(rowPath, line.data(), line.size()) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc >= 3 && first == "--stats") return printStats(argc - 2, argv + 2);
    // No rows at all is accepted and gives a table built from an empty list, whereas --stats needs
    // at least one recipe.
    if (argc >= 4 && first == "--table") return printTable(argv[2], argv[3], argc - 4, argv + 4);
    // Rejecting other leading dashes stops a mistyped option from being taken as a recipe path.
    // Wrong usage returns 2, apart from the 1 of a failed run.
    if ((argc != 3 && argc != 4) || first.rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: synth RECIPE OUT.ogg [ROW] | synth --stats RECIPE... | "
                             "synth --table OUT DIR ROW...\n");
        return 2;
    }
    return compile(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
}
