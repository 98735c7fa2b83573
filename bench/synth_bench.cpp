// What setting each sound's level by loudness costs the asset build: for every recipe of the
// game, the time to render it, to measure it once (loudness and true peak), and to compile it
// whole (render, measure, scale, encode, decode and measure again, the seam fitted for loops),
// summed per kind. The compile runs once per recipe, as the build runs it.

#include "BenchFigures.h"
#include "Loudness.h"
#include "Recipe.h"
#include "Renderer.h"
#include "SoundCompiler.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Costs {
    int sounds = 0;
    double seconds = 0; // of sound
    double render = 0, measure = 0, compile = 0; // ms
};

double millis(BenchClock::duration d) { return micros(d) / 1000; }

} // namespace

int main() {
    std::vector<fs::path> recipes;
    for (const auto& entry : fs::recursive_directory_iterator(WUGO_SOUNDS_DIR)) {
        if (entry.path().extension() == ".sound") recipes.push_back(entry.path());
    }
    std::sort(recipes.begin(), recipes.end());
    std::map<std::string, Costs> kinds;
    Costs all;
    for (const auto& path : recipes) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string name = fs::relative(path, WUGO_SOUNDS_DIR).string();
        std::string error;
        const auto recipe = synth::Recipe::parse(text.str(), name, error);
        auto t0 = BenchClock::now();
        const auto pcm = recipe ? synth::Renderer::render(*recipe, error) : std::nullopt;
        auto t1 = BenchClock::now();
        const auto loudness = pcm ? synth::Loudness::measure(*pcm) : std::nullopt;
        auto t2 = BenchClock::now();
        const auto compiled = synth::SoundCompiler::compile(text.str(), name, error);
        auto t3 = BenchClock::now();
        if (!loudness || !compiled) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        for (Costs* c : {&kinds[synth::targetOf(compiled->kind).name], &all}) {
            ++c->sounds;
            c->seconds += pcm->seconds();
            c->render += millis(t1 - t0);
            c->measure += millis(t2 - t1);
            c->compile += millis(t3 - t2);
        }
    }
    std::printf("%-10s %6s %9s %11s %12s %12s %9s\n", "kind", "sounds", "audio s", "render ms", "measure ms",
                "compile ms", "measure");
    kinds["all"] = all;
    for (const auto& [kind, c] : kinds) {
        // A compile measures twice at least: the rendered sound and the decoded file.
        std::printf("%-10s %6d %9.1f %11.0f %12.1f %12.0f %8.1f%%\n", kind.c_str(), c.sounds, c.seconds, c.render,
                    c.measure, c.compile, 200 * c.measure / c.compile);
    }
    return 0;
}
