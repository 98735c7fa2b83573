// Cost of loading one level-sized symbol library, beside the cost of just reading its files.
//
// The library is generated in a temporary folder: a 2048×2048 atlas page with ~150 regions
// (flat colours with a little noise, so the PNG is neither trivial nor incompressible), its
// description, and symbol data holding a scene sprite of ~150 children and 10 clips of 200
// frames × 10 layers. Each step runs several times; the files are in the page cache after the
// first run, so "read" is the cost of the bytes reaching memory, not of the disk.
//
//   read files       the three files into memory, nothing else
//   atlas decode     XML parse + PNG decode + cutting the regions
//   symbol parse     inflate + JSON parse + building the child records
//   create scene     createSprite of the scene (its 10 clips show their first frame)
//   per-frame event  the stage's per-frame event with the scene on it (10 clips at 24 fps)

#include "BenchFigures.h"
#include "engine/assets/FileBytes.h"
#include "engine/assets/Inflate.h"
#include "engine/assets/SymbolLibrary.h"
#include "engine/assets/TextureAtlas.h"
#include "engine/display/Stage.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace engine;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Clock = BenchClock;

constexpr int kPage = 2048;
constexpr int kGrid = 12; // 12 × 12 + 6 = 150 regions
constexpr int kRegions = 150;
constexpr int kSceneChildren = 140; // plus the 10 clips: 150
constexpr int kClips = 10;
constexpr int kClipFrames = 200;
constexpr int kLayers = 10;
constexpr int kRuns = 7;

// Runs the step kRuns times with no warm-up, so the first run counts too; the median of 7 is the
// fourth in order. The clock is read before the sample is stored, which keeps the vector's growth
// out of the timing.
template <class F> Figures measure(F&& step) {
    std::vector<double> samples;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = Clock::now();
        step();
        samples.push_back(micros(Clock::now() - t0));
    }
    return summarise(std::move(samples));
}

void print(const char* what, const Figures& f) {
    std::printf("  %-44s %11.1f us median, %11.1f us mean\n", what, f.median, f.mean);
}

std::string regionName(int i) { return "img_part_" + std::to_string(i); }

// The stream is a temporary, so the file is flushed and closed when the statement ends, before
// main asks for sizes or reads it back.
void writeFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// Draws one ellipse per cell and writes its SubTexture entry in the same pass, so picture and
// description agree. The fixed seed repeats the same page on each run.
void writeAtlas(const fs::path& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPage, kPage, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0);
    std::mt19937 rng(7);
    // 13 columns make cells of 2048 / 13 = 157 pixels. The 150 regions fill 11 rows and 7 cells of
    // a twelfth, which ends at 12 × 157 = 1884, inside the page.
    const int cell = kPage / (kGrid + 1);
    std::string xml = "<TextureAtlas imagePath=\"Level.png\" scale=\"2\">\n";
    std::vector<std::string> names;
    for (int i = 0; i < kRegions; ++i)
        names.push_back(regionName(i));
    std::sort(names.begin(), names.end());
    SDL_LockSurface(s);
    for (int i = 0; i < kRegions; ++i) {
        int x = (i % (kGrid + 1)) * cell, y = (i / (kGrid + 1)) * cell;
        // Sizes run from 114 to 153 pixels, so at least 4 transparent pixels part neighbouring
        // regions.
        int w = cell - 4 - static_cast<int>(rng() % 40), h = cell - 4 - static_cast<int>(rng() % 40);
        // The base keeps the top three bits of each channel and the noise sets only the low three,
        // so the OR below adds 0 to 7 without disturbing the base.
        std::uint32_t base = 0xFF000000u | (rng() & 0xE0E0E0u);
        for (int py = y; py < y + h; ++py) {
            // The pitch counts bytes, so the row is found through a char pointer before it is used
            // as 32-bit pixels.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(s->pixels) + py * s->pitch);
            for (int px = x; px < x + w; ++px) {
                // An ellipse of flat colour with a slightly noisy fill, transparent around it.
                double dx = (px - x - w / 2.0) / (w / 2.0), dy = (py - y - h / 2.0) / (h / 2.0);
                if (dx * dx + dy * dy <= 1) row[px] = base | (rng() & 0x070707u);
            }
        }
        // The frame describes 2 empty pixels on each side of the region: a width of 120 gets a
        // frameWidth of 124.
        xml += "  <SubTexture name=\"" + regionName(i) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
               std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
               "\" frameX=\"-2\" frameY=\"-2\" frameWidth=\"" + std::to_string(w + 4) + "\" frameHeight=\"" +
               std::to_string(h + 4) + "\"/>\n";
    }
    SDL_UnlockSurface(s);
    IMG_SavePNG(s, (dir / "Level.png").string().c_str());
    SDL_FreeSurface(s);
    writeFile(dir / "Level.xml", xml + "</TextureAtlas>\n");
}

Json record(const std::string& symbol, const char* kind, double x, double y, double rot,
            const std::string& name) {
    // These values are told apart by position alone, so their order matters; the angle fills two
    // neighbouring places.
    return Json::array({symbol, kind, x, y, 1, 1, rot, rot, 1, name, nullptr, nullptr});
}

void writeSymbolData(const fs::path& dir) {
    std::mt19937 rng(11);
    auto coord = [&](int range) {
        // Gives whole numbers from 0 to range - 1. The result is already a double when 180 is
        // taken from coord(360), so it can go down to -180 instead of wrapping around.
        return static_cast<double>(rng() % static_cast<unsigned>(range));
    };
    Json data;
    Json images = Json::object();
    for (int i = 0; i < kRegions; ++i)
        images[regionName(i)] = Json::array({coord(40), coord(40)});
    data["img"] = images;
    Json clips = Json::object();
    for (int c = 0; c < kClips; ++c) {
        Json frames = Json::array();
        for (int f = 0; f < kClipFrames; ++f) {
            Json list = Json::array();
            // f / 50 is a whole-number division giving 0 to 3: clip 2, layer 3, frame 120 shows
            // picture 20 + 3 + 2 = 25.
            for (int l = 0; l < kLayers; ++l) {
                // Every 50 frames a layer swaps its picture, as faces and poses do.
                int picture = (c * kLayers + l + f / 50) % kRegions;
                // A layer keeps its number and name while position and angle change on every
                // frame. The 200 steps of 1.8 make 360, so the loop back to frame 0 continues the
                // turn.
                list.push_back(
                    Json::array({l, record(regionName(picture), "img", l * 10 + f * 0.5, l * 5 + f * 0.25,
                                           f * 1.8, "layer" + std::to_string(l))}));
            }
            frames.push_back(list);
        }
        // A brace list becomes a JSON object only if its entries are all pairs led by a string, so
        // the event's frame is written as "150"; a number there would make an array.
        clips["mc_clip_" + std::to_string(c)] = {{"frames", frames},
                                                 {"labels", {{"a", 0}, {"b", 100}}},
                                                 {"loop", true},
                                                 {"frameEvents", {{"150", "hit"}}}};
    }
    data["mc"] = clips;
    Json scene = Json::array();
    for (int i = 0; i < kSceneChildren; ++i) {
        // True for 19, 39 and so on up to 139: 7 texts beside 133 images.
        if (i % 20 == 19) {
            // The first ten values keep the order used by record(); the text's own settings
            // follow.
            scene.push_back(Json::array({"t",
                                         "text",
                                         coord(600),
                                         coord(800),
                                         1,
                                         1,
                                         0,
                                         0,
                                         1,
                                         "text" + std::to_string(i),
                                         200,
                                         50,
                                         "Noto Sans CJK SC",
                                         0x5A3300,
                                         32,
                                         "center",
                                         false,
                                         true,
                                         "文字",
                                         nullptr,
                                         nullptr}));
        } else {
            scene.push_back(record(regionName(i % kRegions), "img", coord(600), coord(800), coord(360) - 180,
                                   "part" + std::to_string(i)));
        }
    }
    // The scene refers to clips by their keys under "mc", so a change to those names must be made
    // in both places.
    for (int c = 0; c < kClips; ++c)
        scene.push_back(record("mc_clip_" + std::to_string(c), "mc", coord(600), coord(800), 0,
                               "clip" + std::to_string(c)));
    data["spr"] = {{"spr_game", scene}};
    const std::string text = data.dump();
    // compressBound gives the worst case. compress2 takes it as the room available and replaces it
    // with the length written, to which the string is then cut.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
    packed.resize(size);
    writeFile(dir / "Level.bytes", packed);
    std::printf("symbol data: %zu bytes of JSON, %lu compressed\n", text.size(),
                static_cast<unsigned long>(size));
}

} // namespace

// Later steps use what earlier ones leave behind: the last decoded atlas goes into the library,
// and the last scene created goes onto the stage.
int main() {
    // The process id keeps benchmarks running at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("wugo_asset_bench_" + std::to_string(getpid()));
    const fs::path dir = root / "Level";
    // The folder must exist before writeAtlas, which saves the PNG before its call to writeFile
    // could create it.
    fs::create_directories(dir);
    writeAtlas(dir);
    writeSymbolData(dir);
    const std::string xmlPath = (dir / "Level.xml").string(), pngPath = (dir / "Level.png").string(),
                      bytesPath = (dir / "Level.bytes").string();
    std::printf("atlas page: %d x %d, %d regions, %ju bytes of PNG\n", kPage, kPage, kRegions,
                static_cast<std::uintmax_t>(fs::file_size(pngPath)));
    std::printf("one level library, %d runs each:\n", kRuns);

    // Collects sizes from the timed steps and is printed at the end, so the compiler cannot drop
    // that work as unused.
    std::size_t sink = 0;
    print("read files (xml + png + bytes)", measure([&] {
              std::string error;
              for (const auto* p : {&xmlPath, &pngPath, &bytesPath})
                  sink += readFileBytes(*p, error)->size();
          }));

    std::shared_ptr<TextureAtlas> atlas;
    // From the second run on, the assignment also lets go of the previous run's atlas inside the
    // timed part.
    print("atlas decode (xml + PNG decode + regions)",
          measure([&] { atlas = TextureAtlas::fromFiles(xmlPath, pngPath); }));
    print("  of which PNG decode alone", measure([&] {
              SDL_Surface* s = IMG_Load(pngPath.c_str());
              sink += static_cast<std::size_t>(s->w);
              SDL_FreeSurface(s);
          }));

    std::string error;
    // Read once, outside the timing, so the symbol steps start from bytes already in memory.
    const std::string packed = *readFileBytes(bytesPath, error);
    std::vector<std::shared_ptr<SymbolLibrary>> parsed; // freed after timing, not during
    // A new library for each run makes it parse from nothing.
    print("symbol parse (inflate + JSON + records)", measure([&] {
              auto lib = SymbolLibrary::create("Level", 24);
              lib->setSymbolData(packed, bytesPath);
              sink += lib->symbolNames("mc").size();
              parsed.push_back(std::move(lib));
          }));
    parsed.clear();
    // Taking this from the row above leaves roughly the cost of the JSON and the records.
    print("  of which inflate alone",
          measure([&] { sink += inflateZlib(packed, kMaxInflatedSize, error)->size(); }));

    // The libraries parsed above had no atlas; this one gets it, for the scene's pictures.
    auto lib = SymbolLibrary::create("Level", 24);
    lib->setAtlas(atlas);
    lib->setSymbolData(packed, bytesPath);
    SpritePtr scene;
    print("create scene sprite (150 children, 10 clips)", measure([&] {
              scene = lib->createSprite("spr_game");
              sink += static_cast<std::size_t>(scene->numChildren());
          }));

    auto stage = Stage::create(602, 868);
    stage->addChild(scene);
    // At 24 fps a clip moves on 2 events out of 5: 60 events make one second of play.
    Figures second = measure([&] {
        // Over 7 runs the stage gets 420 events, which at that rate move a clip 168 frames: past
        // the event at 150, but short of the end at 200.
        for (int i = 0; i < 60; ++i)
            stage->broadcastEnterFrame();
    });
    // Each sample covers 60 events, so both figures are divided; the median is that of whole
    // seconds, not of single events.
    print("per-frame event, scene on stage (mean of 60)", {second.mean / 60, second.median / 60});

    std::printf("(checksum %zu)\n", sink);
    // The stage drops the scene first, then the handles to scene, library and atlas go, all ahead
    // of SDL_Quit.
    stage->removeChildren(0, -1, true);
    scene.reset();
    lib.reset();
    atlas.reset();
    std::error_code ec;
    // With an error code this does not throw for files it cannot delete, so a failed cleanup
    // leaves the exit status at 0.
    fs::remove_all(root, ec);
    SDL_Quit();
    return 0;
}
