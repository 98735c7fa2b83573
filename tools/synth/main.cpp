// synth: compiles one sound recipe into an OGG Vorbis file.
//   synth RECIPE OUT.ogg      write the sound
//   synth --stats RECIPE...   print length, peak, RMS and DC of each rendered recipe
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

std::optional<synth::PcmBuffer> renderFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "synth: cannot read %s\n", path.c_str());
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto recipe = synth::Recipe::parse(text.str(), path, error);
    if (!recipe) {
        std::fprintf(stderr, "synth: %s\n", error.c_str());
        return std::nullopt;
    }
    auto pcm = synth::Renderer::render(*recipe, error);
    if (!pcm) std::fprintf(stderr, "synth: %s: %s\n", path.c_str(), error.c_str());
    return pcm;
}

double decibels(double x) { return x > 0 ? 20 * std::log10(x) : -999; }

int printStats(int count, char** paths) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        auto pcm = renderFile(paths[i]);
        if (!pcm) {
            status = 1;
            continue;
        }
        double peak = 0, sum = 0, squares = 0;
        for (const auto& channel : pcm->channels) {
            for (double s : channel) {
                peak = std::max(peak, std::abs(s));
                sum += s;
                squares += s * s;
            }
        }
        const double n = static_cast<double>(pcm->frames() * pcm->channels.size());
        std::printf("%-48s %6.3f s  %zu ch  peak %6.1f dBFS  rms %6.1f dBFS  dc %+.5f\n", paths[i],
                    pcm->seconds(), pcm->channels.size(), decibels(peak), decibels(std::sqrt(squares / n)),
                    sum / n);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--stats") return printStats(argc - 2, argv + 2);
    if (argc != 3) {
        std::fprintf(stderr, "usage: synth RECIPE OUT.ogg | synth --stats RECIPE...\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "synth: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto compiled = synth::SoundCompiler::compile(text.str(), argv[1], error);
    if (!compiled) {
        std::fprintf(stderr, "synth: %s\n", error.c_str());
        return 1;
    }
    const auto& bytes = compiled->bytes;
    const std::filesystem::path out(argv[2]);
    if (out.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(out.parent_path(), ignored);
    }
    // Written beside the target and renamed, so a failed run never leaves half a file behind.
    const std::filesystem::path temporary = out.string() + ".part";
    {
        std::ofstream file(temporary, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "synth: cannot write %s\n", temporary.string().c_str());
            return 1;
        }
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, out, renameError);
    if (renameError) {
        std::fprintf(stderr, "synth: cannot write %s: %s\n", out.string().c_str(),
                     renameError.message().c_str());
        return 1;
    }
    return 0;
}
