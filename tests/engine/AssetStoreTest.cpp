// The asset store on a small package written here: the queue and its progress as a loading
// screen sees it, files that are missing or damaged, logical names, loose files by bare name,
// and libraries completing each other.
#include "engine/assets/AssetStore.h"

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/core/EngineLog.h"
#include "engine/core/LoadWorker.h"
#include "engine/render/Texture.h"
#include "support/Files.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <unistd.h>
#include <zlib.h>

using namespace engine;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The colour is given as 0xAARRGGBB, matching the surface's pixel format. The parent folders are
// made here, so a caller can name a path in a folder that does not exist yet.
void writePng(const fs::path& path, int w, int h, std::uint32_t argb) {
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
}

// A mono 16-bit WAV of `frames` silent samples at the mixer's rate.
std::string wav(int frames) {
    // Appends the lowest bytes of v, least significant first, as WAV fields need whatever the
    // machine's own byte order: put(out, 16, 4) adds 10 00 00 00 in hex.
    auto put = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto rate = static_cast<std::uint32_t>(AudioSystem::SampleRate);
    // Two bytes for each sample of the single channel, so wav(4410) carries 8820 bytes of sound.
    const auto size = static_cast<std::uint32_t>(frames * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the format chunk
    // and 8 of the data chunk's header make 36, then come the samples.
    put(out, 36 + size, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, rate, 4);
    // Bytes per second, which must agree with the rate, the 2 bytes per frame and the 16 bits per
    // sample written around it.
    put(out, rate * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, size, 4);
    return out + std::string(size, '\0');
}

// Builds one child row for a sprite. The row is positional, twelve values with the child's name in
// the tenth place, so an added or dropped value would shift everything after it. Only the symbol,
// its kind and the name differ between the tests' children.
Json rec(const char* symbol, const char* kind, const char* name) {
    return Json::array({symbol, kind, 0, 0, 1, 1, 0, 0, 1, name, nullptr, nullptr});
}

// One library with one 8 × 8-pixel picture at 2 pixels per point.
void writeLibrary(const fs::path& root, const std::string& name, const std::string& picture,
                  const Json& data) {
    // The library's name serves as folder name, as the stem of all three files and as the page
    // named in the XML. libraryFiles builds the same paths, so the two must change together.
    const fs::path dir = root / name;
    writePng(dir / (name + ".png"), 8, 8, 0xFF00AA00);
    writeFile(dir / (name + ".xml"), "<TextureAtlas imagePath=\"" + name +
                                         ".png\" scale=\"2\"><SubTexture name=\"" + picture +
                                         "\" x=\"0\" y=\"0\" width=\"8\" height=\"8\"/></TextureAtlas>");
    writeFile(dir / (name + ".bytes"), zlib(data.dump()));
}

// Paths are relative to the package root. Pictures under big_images are not included; a test that
// wants them queued appends them itself.
std::vector<std::string> libraryFiles(const std::string& name) {
    return {name + "/" + name + ".xml", name + "/" + name + ".png", name + "/" + name + ".bytes"};
}

// Each test gets its own package on disk and a store opened on it. The files are chosen so that
// each one serves a particular case: found, converted by name, damaged or absent.
struct Package : ::testing::Test {
    fs::path root;
    std::unique_ptr<AssetStore> store;
    // Filled by load() and never cleared by it, so a test that loads twice and checks the second
    // run has to clear it in between.
    std::vector<double> ratios;

    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders. Whatever an earlier run left under the same name is deleted first.
        root = fs::temp_directory_path() / ("wugo_store_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        Json common;
        // The JSON library reads a list of pairs that each begin with a string as an object, so
        // this is {"img_shared": [1, 1]}. The pair of ones is the pivot a later test reads back
        // from the image.
        common["img"] = {{"img_shared", {1, 1}}};
        common["spr"] = {{"spr_badge", {rec("img_shared", "img", "dot")}}};
        writeLibrary(root, "Common", "img_shared", common);
        Json level;
        // The five children cover the places a symbol can come from: tree is on Level's own page,
        // shared and badge exist only in Common, gone exists nowhere, and sky is a separate file
        // under big_images.
        level["spr"] = {{"spr_game",
                         {rec("img_tree", "img", "tree"), rec("img_shared", "img", "shared"),
                          rec("spr_badge", "spr", "badge"), rec("img_gone", "img", "gone"),
                          rec("img_sky", "img", "sky")}}};
        writeLibrary(root, "Level", "img_tree", level);
        writePng(root / "Level" / "big_images" / "img_sky.png", 20, 10, 0xFF3366FF);
        writeFile(root / "Level" / "sound.xml", "<sounds><sound name=\"hit\"/></sounds>");
        writeFile(root / "data" / "table.xml", "<table><row id=\"7\"/></table>");
        writeFile(root / "data" / "conf.json", R"({"speed": 3})");
        // Ends before the value, so it is not valid JSON; the XML below it is broken as well, by a
        // row that is not closed before its table.
        writeFile(root / "data" / "broken.json", R"({"speed": )");
        writeFile(root / "data" / "broken.xml", "<table><row></table>");
        writePng(root / "icon" / "1.png", 8, 8, 0xFFFFFFFF);
        writeFile(root / "sound" / "ding.wav", wav(4410));
        // There is no tune.mp3 beside it, so a request for that name has to end up here, and the
        // text inside cannot be decoded as sound.
        writeFile(root / "sound" / "tune.ogg", "not really a sound");
        // Both extensions exist for this name, which lets a test show that the one asked for wins.
        writeFile(root / "sound" / "both.mp3", "");
        writeFile(root / "sound" / "both.ogg", "");
        store = std::make_unique<AssetStore>(root.string());
    }
    void TearDown() override {
        // The store goes first, so its sounds are let go before the mixer stops and its files are
        // no longer wanted when the folder is deleted. A test may have reset the store already; a
        // second reset does nothing.
        store.reset();
        AudioSystem::stop(); // a sound loaded on the way starts the headless mixer
        fs::remove_all(root);
    }

    // Starts whatever is queued and plays the part of the frame loop. The frame limit turns a load
    // that never ends into a failed expectation instead of a hung test.
    void load(int maxFrames = 100) {
        store->loadQueue([this](double r) { ratios.push_back(r); });
        for (int i = 0; i < maxFrames && store->isLoading(); ++i)
            store->advance();
        EXPECT_FALSE(store->isLoading());
    }
    void loadLibraries() {
        // Common is queued before Level, and libraries() lists them in that order, which the tests
        // that index into it rely on.
        store->enqueueLibrary("Common", libraryFiles("Common"), 30);
        auto level = libraryFiles("Level");
        level.push_back("Level/big_images/img_sky.png");
        store->enqueueLibrary("Level", level, 24);
        load();
    }
};

// Each of the four entries is worth a quarter of the bar, however many files it has. A file of a
// three-file library therefore moves it by 1/12 and each of the two loose files by 1/8: after the
// first library and one loose file it stands at 1/4 + 1/8 = 3/8.
TEST_F(Package, AFourEntryQueueReportsItsProgressFileByFile) {
    store->enqueueLibrary("Common", libraryFiles("Common"), 30);
    store->enqueue({"data/table.xml", "data/conf.json"});
    // Listed in any order: the description is still read before the page is cut.
    store->enqueueLibrary("Level", {"Level/Level.bytes", "Level/Level.png", "Level/Level.xml"}, 24);
    // The package holds icon/1.png, not an .atf; the texture is still found below under its bare
    // name, "1".
    store->enqueue({"icon/1.atf"});
    ASSERT_EQ(store->queuedEntries(), 4u);
    int completes = 0;
    store->addEventListener(EventType::Complete, [&](Event&) { ++completes; });
    store->loadQueue([this](double r) { ratios.push_back(r); });
    EXPECT_TRUE(ratios.empty()); // nothing happens before the first frame
    // Nine files need nine frames. The extra ones show that neither the final ratio nor Complete
    // is reported again once the load is over.
    for (int frame = 0; frame < 20; ++frame)
        store->advance();
    const std::vector<double> expected = {1.0 / 12, 2.0 / 12, 1.0 / 4, 3.0 / 8, 2.0 / 4,
                                          7.0 / 12, 8.0 / 12, 3.0 / 4, 1.0};
    ASSERT_EQ(ratios.size(), expected.size());
    // Stops before the last value, which is compared exactly below: a listener that tests for 1
    // must see exactly 1 at the end and nothing that reaches it earlier.
    for (std::size_t i = 0; i + 1 < ratios.size(); ++i) {
        EXPECT_DOUBLE_EQ(ratios[i], expected[i]) << "after file " << i + 1;
        EXPECT_LT(ratios[i], 1.0);
    }
    EXPECT_EQ(ratios.back(), 1.0);
    EXPECT_EQ(completes, 1);
    ASSERT_TRUE(store->library("Level"));
    EXPECT_DOUBLE_EQ(store->library("Level")->frameRate(), 24);
    EXPECT_TRUE(store->library("Level")->createImage("img_tree"));
    EXPECT_TRUE(store->xml("table"));
    EXPECT_TRUE(store->texture("1"));
}

// Counts entries, not calls: loose files join the entry before them if that one is loose too,
// while a library closes it. Loose, library, loose makes three entries, and an empty list adds
// none.
TEST_F(Package, LooseFilesOfConsecutiveCallsFormOneEntry) {
    struct Case {
        const char* what;
        std::function<void(AssetStore&)> calls;
        std::size_t entries;
    };
    const Case cases[] = {
        {"two loose calls",
         [](AssetStore& s) { s.enqueue({"data/table.xml"}), s.enqueue({"data/conf.json"}); }, 1},
        {"a library between",
         [](AssetStore& s) {
             s.enqueue({"data/table.xml"});
             s.enqueueLibrary("Common", libraryFiles("Common"), 30);
             s.enqueue({"data/conf.json"});
         },
         3},
        {"loose after a library",
         [](AssetStore& s) {
             s.enqueueLibrary("Common", libraryFiles("Common"), 30);
             s.enqueue({"data/table.xml"});
             s.enqueue({"data/conf.json"});
         },
         2},
        {"nothing", [](AssetStore& s) { s.enqueue({}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, so that entries queued by one do not count in the next.
        AssetStore s(root.string());
        c.calls(s);
        EXPECT_EQ(s.queuedEntries(), c.entries);
    }
    // One entry of two files moves the bar in halves.
    store->enqueue({"data/table.xml"});
    store->enqueue({"data/conf.json"});
    load();
    EXPECT_EQ(ratios, (std::vector<double>{0.5, 1.0}));
}

// A level queued while a screen's icons still load: the level's files come first, its bar
// counts only them, and the icons go on loading afterwards.
TEST_F(Package, ALoadStartedWhileAnotherRunsGoesFirstWithItsOwnProgress) {
    LogCapture log;
    std::vector<double> icons, level, sounds;
    // Three loose files in one entry, so this bar moves in thirds.
    store->enqueue({"data/table.xml", "data/conf.json", "icon/1.png"});
    store->loadQueue([&](double r) { icons.push_back(r); });
    store->advance();
    EXPECT_EQ(icons, std::vector<double>{1.0 / 3});

    // Two entries: the library's three files take the first half in sixths, and the one sound
    // takes the other half in a single step.
    store->enqueueLibrary("Common", libraryFiles("Common"), 30);
    store->enqueue({"sound/ding.wav"});
    store->loadQueue([&](double r) {
        level.push_back(r);
        // As a level does: its common sounds once its own files are in.
        if (r != 1) return;
        // conf.json is the second file of the first load, which had read only one file when this
        // load began.
        EXPECT_FALSE(store->json("conf")) << "the older load waits";
        store->enqueue({"sound/both.mp3"});
        // Starting a load from inside a progress callback has to work. This one also goes ahead of
        // the waiting icons, so the loads finish in the order level, sounds, icons.
        store->loadQueue([&](double s) { sounds.push_back(s); });
    });
    for (int frame = 0; frame < 20; ++frame)
        store->advance();

    EXPECT_EQ(level, (std::vector<double>{1.0 / 6, 2.0 / 6, 1.0 / 2, 1.0}));
    EXPECT_EQ(sounds, std::vector<double>{1.0});
    // The interrupted bar goes on from 1/3 where it stopped, neither starting over nor counting
    // the files that went ahead of it.
    EXPECT_EQ(icons, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(store->library("Common"));
    EXPECT_TRUE(store->json("conf"));
    EXPECT_TRUE(store->texture("1"));
    EXPECT_FALSE(log.mentions("loadQueue"));
    // What is queued waits for the next call.
    store->enqueue({"Level/sound.xml"});
    // Queuing alone starts nothing: the frame passes, the file stays unread and its entry is still
    // counted.
    store->advance();
    EXPECT_FALSE(store->xml("sound"));
    EXPECT_EQ(store->queuedEntries(), 1u);
    ratios.clear();
    load();
    EXPECT_EQ(ratios, std::vector<double>{1.0});
    EXPECT_TRUE(store->xml("sound"));
    // An empty queue still finishes, on the next frame.
    ratios.clear();
    load();
    EXPECT_EQ(ratios, std::vector<double>{1.0});
}

TEST_F(Package, MissingAndDamagedFilesAreLoggedWithTheirPathAndLoadingGoesOn) {
    writeFile(root / "Broken" / "Broken.xml", "<TextureAtlas imagePath=\"Broken.png\" scale=\"2\"/>");
    // The compressed data is cut after nine bytes, so it cannot be unpacked in full, and the JSON
    // inside would be incomplete anyway.
    writeFile(root / "Broken" / "Broken.bytes", zlib("{\"spr\": {").substr(0, 9));
    LogCapture log;
    auto broken = libraryFiles("Broken"); // its page is missing
    broken.push_back("Broken/big_images/img_huge.png");
    store->enqueueLibrary("Broken", broken, 30);
    store->enqueue(
        {"data/nothing.xml", "data/broken.json", "data/broken.xml", "sound/tune.mp3", "data/table.xml"});
    store->enqueueLibrary("Common", libraryFiles("Common"), 30);
    load();
    const std::string r = root.string() + "/";
    // The full path on disk is expected in the log. For the sound that was asked for as tune.mp3
    // it is the file it resolved to, tune.ogg.
    for (const std::string& path :
         {r + "Broken/Broken.png", r + "Broken/Broken.bytes", r + "Broken/big_images/img_huge.png",
          r + "data/nothing.xml", r + "data/broken.json", r + "data/broken.xml", r + "sound/tune.ogg"}) {
        EXPECT_TRUE(log.mentions(path)) << path;
    }
    EXPECT_TRUE(log.mentions("library Broken"));
    // A failed file still counts as done, so the bar reaches 1, and does so exactly once.
    EXPECT_EQ(std::count(ratios.begin(), ratios.end(), 1.0), 1);
    EXPECT_EQ(ratios.back(), 1.0);
    // The broken library is there, without symbols; everything after it loaded.
    auto lib = store->library("Broken");
    ASSERT_TRUE(lib);
    EXPECT_TRUE(lib->symbolNames("spr").empty());
    EXPECT_FALSE(lib->createSprite("spr_anything"));
    EXPECT_FALSE(store->json("broken"));
    EXPECT_FALSE(store->xml("broken"));
    EXPECT_TRUE(store->xml("table"));
    ASSERT_TRUE(store->library("Common"));
    EXPECT_TRUE(store->library("Common")->createSprite("spr_badge"));
}

TEST_F(Package, AWindowsPacingInstallsLogsAndReportsExactlyAsOneFileAFrame) {
    writeFile(root / "Broken" / "Broken.xml", "<TextureAtlas imagePath=\"Broken.png\" scale=\"2\"/>");
    writeFile(root / "Broken" / "Broken.bytes", zlib("{\"spr\": {").substr(0, 9));
    // The same damaged and whole files, loaded the headless way and the window's way: what the
    // log says, in what order, and the ratios the curtain shows are the same.
    struct Run {
        std::vector<std::string> lines;
        std::vector<double> ratios;
        int frames = 0;
    };
    // Runs the same queue through a new store with the given pacing and returns what could be
    // observed. The log capture starts after the queue is filled.
    auto run = [&](AssetStore::Pacing pacing) {
        Run r;
        AssetStore s(root.string());
        s.setPacing(pacing);
        auto broken = libraryFiles("Broken");
        broken.push_back("Broken/big_images/img_huge.png");
        s.enqueueLibrary("Broken", broken, 30);
        s.enqueue({"data/nothing.xml", "data/broken.json", "data/broken.xml", "sound/tune.mp3", "data/table.xml",
                   "sound/ding.wav", "icon/1.png", "data/conf.json"});
        auto level = libraryFiles("Level");
        level.push_back("Level/big_images/img_sky.png");
        s.enqueueLibrary("Level", level, 24);
        LogCapture log;
        s.loadQueue([&](double ratio) { r.ratios.push_back(ratio); });
        // The limit is generous because with FrameBudget the number of frames depends on how fast
        // the loading goes; it only ends a load that is stuck.
        for (; r.frames < 5000 && s.isLoading(); ++r.frames) {
            s.advance();
            if (pacing == AssetStore::Pacing::FrameBudget) {
                // As a window's frame: the loader's slice where it has no thread, then a pause
                // in which its thread works.
                RenderContext::pumpPictures();
                SDL_Delay(1);
            }
        }
        EXPECT_FALSE(s.isLoading());
        // Common is not loaded here, so building the sprite adds log lines about children that
        // cannot be found. They are part of the lines compared as well.
        EXPECT_TRUE(s.library("Level") && s.library("Level")->createSprite("spr_game"));
        EXPECT_TRUE(s.xml("table") && s.json("conf") && s.sound("ding") && s.texture("1"));
        r.lines = log.lines;
        return r;
    };
    const Run headless = run(AssetStore::Pacing::OneFilePerFrame);
    const Run window = run(AssetStore::Pacing::FrameBudget);
    EXPECT_EQ(window.lines, headless.lines);
    EXPECT_EQ(window.ratios, headless.ratios);
    EXPECT_EQ(headless.frames, static_cast<int>(headless.ratios.size())) << "one file a frame";
    // Keeps the comparison above from passing on two empty logs.
    EXPECT_GE(headless.lines.size(), 6u);
}

TEST_F(Package, AWindowsLoadEndsWithoutWaitingForTheRendererToTakeItsPictures) {
    // More than a frame's upload budget: the load must not hang on the renderer, which takes
    // the pictures in its own time (the ones a screen draws first).
    writePng(root / "icon" / "big1.png", 1024, 1100, 0xFFFF0000);
    writePng(root / "icon" / "big2.png", 1024, 1100, 0xFF00FF00);
    // The software renderer draws into this surface without owning it, so the surface has to be
    // freed after the renderer.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_TRUE(renderer);
    RenderContext::setRenderer(renderer);
    RenderContext::setDeferredDecoding(false);
    {
        // The inner block ends the store and its textures while the renderer still exists.
        AssetStore s(root.string());
        s.setPacing(AssetStore::Pacing::FrameBudget);
        s.enqueue({"icon/big1.png", "icon/big2.png", "icon/1.png"});
        bool loaded = false;
        s.loadQueue([&](double ratio) { loaded = ratio == 1; });
        // Unlike the pacing test, this loop never calls pumpPictures. If the load waited for
        // uploads, it would run into the frame limit and loaded would stay false.
        for (int frame = 0; frame < 5000 && s.isLoading(); ++frame) {
            LoadWorker::shared().runFor(50); // a build without a loader thread runs the jobs here
            s.advance();
            SDL_Delay(1);
        }
        EXPECT_TRUE(loaded);
        ASSERT_TRUE(s.texture("big2"));
        EXPECT_GE(RenderContext::queuedUploadBytes(), 2u * 1024 * 1100 * 4) << "both wait for the renderer";
        EXPECT_TRUE(s.texture("big2")->page()->holdsPixels());
        // Only now is the renderer given its turns, until nothing is pending; the page then counts
        // as uploaded.
        while (RenderContext::picturesPending())
            RenderContext::pumpPictures();
        EXPECT_TRUE(s.texture("big1")->page()->isUploaded());
    }
    // The render context must let go of the renderer before it is destroyed.
    RenderContext::setRenderer(nullptr);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

TEST_F(Package, AStoreGoneWhileItsFilesAreStillLoadingLeavesNothingRunning) {
    for (auto pacing : {AssetStore::Pacing::OneFilePerFrame, AssetStore::Pacing::FrameBudget}) {
        auto s = std::make_unique<AssetStore>(root.string());
        s->setPacing(pacing);
        s->enqueueLibrary("Level", libraryFiles("Level"), 24);
        s->enqueue({"sound/ding.wav", "icon/1.png", "data/table.xml"});
        s->loadQueue([](double) {});
        // One frame only, so that most of the six files are still outstanding when the store is
        // destroyed.
        s->advance();
        // The scene that wanted these is gone: the jobs still queued go with the store, the
        // ones at work end before it does (the sanitized build sees any use after that).
        s.reset();
        // The worker is shared by the whole process, so a job left behind by this store would
        // still be counted here.
        EXPECT_EQ(LoadWorker::shared().queued(), 0u);
    }
}

TEST_F(Package, LogicalNamesResolveToTheFilesThePackageShips) {
    // A name that exists as asked is kept, as both.mp3 is although both.ogg is there too.
    // Otherwise another extension is tried, and if that fails too the name comes back unchanged
    // and exists() is false.
    struct Case {
        const char* asked;
        const char* resolved;
        bool exists;
    };
    const Case cases[] = {
        {"sound/tune.mp3", "sound/tune.ogg", true}, {"sound/both.mp3", "sound/both.mp3", true},
        {"sound/ding.wav", "sound/ding.wav", true}, {"icon/1.atf", "icon/1.png", true},
        {"icon/1.png", "icon/1.png", true},         {"sound/none.mp3", "sound/none.mp3", false},
        {"icon/2.atf", "icon/2.atf", false},        {"data", "data", false}, // a folder is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(store->resolve(c.asked), c.resolved);
        EXPECT_EQ(store->exists(c.asked), c.exists);
    }
    // Only the folders and the last extension are cut off, so "a/b.c.png" gives "b.c", and a name
    // without a dot stays whole.
    const std::pair<const char*, const char*> bare[] = {
        {"sound/hit_1.ogg", "hit_1"}, {"level.xml", "level"}, {"a/b.c.png", "b.c"}, {"noext", "noext"}};
    for (auto [path, name] : bare)
        EXPECT_EQ(AssetStore::bareName(path), name);
}

TEST_F(Package, LooseFilesAreFoundByBareName) {
    AudioSystem::start(true);
    store->enqueue({"data/table.xml", "data/conf.json", "sound/ding.wav", "icon/1.atf"});
    auto level = libraryFiles("Level");
    level.push_back("Level/sound.xml"); // a level's table travels with its library
    store->enqueueLibrary("Level", level, 24);
    load();
    auto table = store->xml("table");
    ASSERT_TRUE(table);
    // pugixml returns empty nodes for elements it does not find, so a wrong document gives 0 here
    // and fails the comparison instead of crashing.
    EXPECT_EQ(table->child("table").child("row").attribute("id").as_int(), 7);
    ASSERT_TRUE(store->json("conf"));
    EXPECT_EQ((*store->json("conf"))["speed"], 3);
    ASSERT_TRUE(store->sound("ding"));
    // 4410 samples last 0.1 seconds at 44100 per second.
    EXPECT_NEAR(store->sound("ding")->length(), 0.1, 1e-9);
    ASSERT_TRUE(store->texture("1"));
    EXPECT_DOUBLE_EQ(store->texture("1")->width(), 4); // 8 pixels at 2 per point
    EXPECT_TRUE(store->xml("sound"));
    // XML and JSON are looked up separately: a bare name known as JSON is not found as XML.
    EXPECT_FALSE(store->xml("conf"));
    store->remove("table");
    EXPECT_FALSE(store->xml("table"));
    EXPECT_TRUE(store->json("conf"));
}

TEST_F(Package, ChildrenThisLibraryLacksComeFromTheOthers) {
    loadLibraries();
    ASSERT_EQ(store->libraries().size(), 2u);
    EXPECT_EQ(store->libraries()[0]->name(), "Common");
    EXPECT_EQ(store->libraries()[1]->name(), "Level");
    auto level = store->library("Level");
    // Started after the load, so that it holds only what building the sprites logs.
    LogCapture log;
    auto game = level->createSprite("spr_game");
    ASSERT_TRUE(game);
    auto shared = game->getChild<Image>("shared");
    ASSERT_TRUE(shared);
    // The very texture Common holds is expected, not a second copy of the picture.
    EXPECT_EQ(shared->texture(), store->library("Common")->textureFor("img_shared"));
    EXPECT_DOUBLE_EQ(shared->pivotX(), 1); // Common's pivot
    auto badge = game->getChild<Sprite>("badge");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->getChildByName("dot"));
    EXPECT_TRUE(game->getChildByName("tree"));
    ASSERT_TRUE(game->getChild<Image>("sky"));
    EXPECT_DOUBLE_EQ(game->getChild<Image>("sky")->texture()->width(), 10);
    EXPECT_FALSE(game->getChildByName("gone"));
    EXPECT_TRUE(log.mentions("img_gone"));

    // Children are looked up when a sprite is built, so the same symbol, built again without
    // Common, keeps only what Level can supply.
    store->removeLibrary("Common");
    auto alone = level->createSprite("spr_game");
    EXPECT_FALSE(alone->getChildByName("shared"));
    EXPECT_FALSE(alone->getChildByName("badge"));
    EXPECT_TRUE(alone->getChildByName("tree"));
    EXPECT_TRUE(log.mentions("spr_badge"));
}

TEST_F(Package, RemovingALibraryReleasesItsTextures) {
    loadLibraries();
    // Weak pointers, so that watching the page and the library does not itself keep them alive.
    std::weak_ptr<TexturePage> page = store->library("Common")->atlas()->page()->page();
    std::weak_ptr<SymbolLibrary> weakLib = store->library("Common");
    {
        auto held = store->library("Common")->createImage("img_shared");
        store->removeLibrary("Common");
        EXPECT_FALSE(store->library("Common"));
        EXPECT_FALSE(page.expired()); // the image on screen keeps its picture
    }
    EXPECT_TRUE(page.expired());
    EXPECT_TRUE(weakLib.expired());
    EXPECT_EQ(store->libraries().size(), 1u);
}

TEST_F(Package, BigImagesNothingShowsLeaveMemoryAndComeBackWhenUsedAgain) {
    // This file is not in the list loadLibraries queues; it is asked for by name further down,
    // once the log is being captured.
    writeFile(root / "Level" / "big_images" / "img_torn.png", "not a picture");
    loadLibraries();
    auto lib = store->library("Level");
    std::weak_ptr<TexturePage> first;
    {
        auto sky = lib->createImage("img_sky");
        ASSERT_TRUE(sky && sky->texture());
        first = sky->texture()->page();
        // A region of it on screen holds the picture as well as the picture itself.
        auto part = Texture::region(sky->texture(), {0, 0, 2, 2});
        // Now only the region refers to the page, so the release that follows tests that hold
        // alone.
        sky.reset();
        store->releaseUnusedPictures();
        EXPECT_FALSE(first.expired()) << "a region of it is still shown";
        EXPECT_EQ(lib->createImage("img_sky")->texture()->page(), first.lock()) << "not made twice";
    }
    store->releaseUnusedPictures();
    EXPECT_TRUE(first.expired());
    auto again = lib->createImage("img_sky");
    ASSERT_TRUE(again && again->texture());
    // The page is measured in pixels, so 20 and not the 10 points of the texture. The opaque pixel
    // checked next shows that the picture was really read again.
    EXPECT_EQ(again->texture()->page()->width(), 20);
    EXPECT_EQ(again->texture()->page()->alphaAt(3, 3), 255);
    // A picture that cannot be read is logged once, however often it is asked for.
    LogCapture log;
    EXPECT_FALSE(lib->textureFor("img_torn"));
    // The release between the two requests must not wipe out the memory of the failure, or the
    // second request would log it again.
    store->releaseUnusedPictures();
    EXPECT_FALSE(lib->textureFor("img_torn"));
    EXPECT_EQ(log.count("img_torn"), 1);
}

TEST_F(Package, TheEndOfALoadGivesTheHeapsFreePagesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "only the C library's heap is asked to give memory back";
#else
    // The kernel's count of this process's resident memory, in MB.
    const auto residentMb = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
        }
        return 0.0;
    };
    // What a load leaves behind: a great many small blocks freed in the middle of the heap,
    // whose pages the heap would otherwise keep (a block still in use above them keeps the
    // heap from shrinking at its top).
    std::vector<std::unique_ptr<char[]>> blocks(48 * 1024);
    for (auto& block : blocks) {
        block.reset(new char[1000]);
        // Writing to the blocks makes their pages resident; memory that is only allocated might
        // not show in the count.
        std::memset(block.get(), 1, 1000);
    }
    std::unique_ptr<char[]> above(new char[1000]);
    blocks.clear();
    // Measured after the blocks are freed, so that a drop can only come from what happens during
    // the load.
    const double before = residentMb();
    store->enqueue({"data/table.xml"});
    load();
    EXPECT_TRUE(store->xml("table"));
    // About half of the 47 MB has to go, which leaves room for what the load itself uses and for
    // pages that are only partly free.
    EXPECT_LT(residentMb(), before - 24) << "from " << before << " MB";
#endif
}

TEST_F(Package, LoadingALibraryAgainReplacesItInPlace) {
    loadLibraries();
    auto old = store->library("Common");
    store->enqueueLibrary("Common", libraryFiles("Common"), 60);
    load();
    ASSERT_EQ(store->libraries().size(), 2u);
    // Holding the old library keeps its address from being reused, so different pointers do mean a
    // new object.
    EXPECT_NE(store->libraries()[0], old);
    EXPECT_EQ(store->libraries()[0]->name(), "Common");
    EXPECT_DOUBLE_EQ(store->libraries()[0]->frameRate(), 60);
    EXPECT_FALSE(old->atlas()); // the old one let go of its textures
}

TEST_F(Package, TexturesRestoredIsRaisedOnRequest) {
    int raised = 0;
    store->addEventListener(EventType::TexturesRestored, [&](Event&) { ++raised; });
    // The listener runs during the call itself; no frame has to pass before it is counted.
    store->notifyTexturesRestored();
    EXPECT_EQ(raised, 1);
}

TEST_F(Package, LibrariesOutliveTheStoreSafely) {
    loadLibraries();
    auto level = store->library("Level");
    store.reset();
    // A library still held by someone must not point to a store that is gone. It goes on building
    // sprites from its own symbols, but can no longer reach Common's.
    EXPECT_EQ(level->store(), nullptr);
    auto game = level->createSprite("spr_game");
    ASSERT_TRUE(game);
    EXPECT_FALSE(game->getChildByName("shared"));
}

} // namespace
