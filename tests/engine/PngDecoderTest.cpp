// Pictures decoded a few rows at a time: every PNG kind gives the pixels SDL_image gives, a
// budget really splits the work, a damaged file fails with a reason, and the loader without a
// thread runs such work a step per slice.
#include "engine/core/LoadWorker.h"
#include "engine/render/PngDecoder.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace png_decoder_test {

// The process id in the name keeps test runs that go on at the same time out of each other's
// files. Creating a directory that is already there does nothing, so helpers can call this freely,
// also after TearDown() removed it.
fs::path tempDir() {
    fs::path dir = fs::temp_directory_path() / ("wugo_png_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

struct Kind {
    const char* name;
    int colourType, depth;
    bool interlaced = false;
    enum Transparency { None, PaletteAlphas, OneClearIndex, ClearColour } transparency = None;
};

// Writes a PNG of that kind with noise for pixels (every byte value is valid in every kind:
// palettes have as many entries as the depth can index).
std::string writePng(const Kind& kind, int w, int h) {
    const std::string path = (tempDir() / (std::string(kind.name) + ".png")).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Seeding from the size and the kind gives the same pixels on every run, so a kind that fails
    // keeps failing at the same place.
    std::mt19937 noise(static_cast<unsigned>(w * 31 + h + kind.colourType * 7 + kind.depth));
    std::vector<png_color> palette(std::size_t{1} << std::min(kind.depth, 8));
    for (auto& c : palette)
        c = {static_cast<png_byte>(noise()), static_cast<png_byte>(noise()), static_cast<png_byte>(noise())};
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    std::vector<png_byte> alphas;
    if (kind.transparency == Kind::PaletteAlphas) {
        // Alphas for the first half of the palette only: at depth 4 that is 8 alphas for 16
        // entries. PNG takes the entries past the end of tRNS as opaque, so the picture mixes both
        // cases.
        for (std::size_t i = 0; i < palette.size() / 2; ++i)
            alphas.push_back(static_cast<png_byte>(noise()));
    } else if (kind.transparency == Kind::OneClearIndex) {
        alphas = {255, 255, 0};
    }
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);

    // Known once the IHDR is set, and counted in packed bytes: 37 pixels of 2 bits are 74 bits, so
    // 10 bytes a row.
    const std::size_t rowBytes = png_get_rowbytes(png, info) ? png_get_rowbytes(png, info) : 0;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h));
    for (auto& row : rows) {
        row.resize(rowBytes);
        for (auto& b : row)
            b = static_cast<png_byte>(noise());
    }
    if (kind.transparency == Kind::ClearColour) {
        // The first pixel's colour is the clear one; a few other pixels get it too.
        png_color_16 clear{};
        clear.red = rows[0][0];
        clear.green = rows[0][1];
        clear.blue = rows[0][2];
        png_set_tRNS(png, info, nullptr, 0, &clear);
        // Rows 1, 4, 7 and so on get the clear colour at x = y % w, which keeps the copied pixel
        // inside the row. Noise alone would hardly ever repeat a 24-bit colour.
        for (std::size_t y = 1; y < rows.size(); y += 3)
            std::copy_n(rows[0].begin(), 3, rows[y].begin() + 3 * static_cast<std::ptrdiff_t>(y % static_cast<std::size_t>(w)));
    }
    // Writes the chunks that come before the pixels, so palette and tRNS must be set by now.
    // png_write_image() then makes the passes of an interlaced file by itself from the same whole
    // rows.
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return path;
}

// IMG_Load() picks a surface format by the file, so the result is converted and pixels can be
// compared as whole 32-bit values. The caller frees the surface; null means that loading or
// converting failed.
SDL_Surface* sdlImagePixels(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return argb;
}

// The first pixel where the two differ, as text; empty when they are the same.
std::string firstDifference(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return "sizes differ";
    for (int y = 0; y < a->h; ++y) {
        const auto* ra = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
        const auto* rb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
        for (int x = 0; x < a->w; ++x) {
            if (ra[x] != rb[x]) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: %08X against %08X", x, y, ra[x], rb[x]);
                return text;
            }
        }
    }
    return {};
}

class PngDecoderTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(tempDir()); }
};

TEST_F(PngDecoderTest, EveryKindOfFileGivesThePixelsSdlImageGivesRowByRowOrInOneGo) {
    const Kind kinds[] = {
        {"rgba8", PNG_COLOR_TYPE_RGBA, 8},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8},
        {"rgba16", PNG_COLOR_TYPE_RGBA, 16},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8},
        {"grey2", PNG_COLOR_TYPE_GRAY, 2},
        {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette4_alphas", PNG_COLOR_TYPE_PALETTE, 4, false, Kind::PaletteAlphas},
        {"palette8_one_clear", PNG_COLOR_TYPE_PALETTE, 8, false, Kind::OneClearIndex},
        {"rgb8_clear_colour", PNG_COLOR_TYPE_RGB, 8, false, Kind::ClearColour},
        {"rgba8_interlaced", PNG_COLOR_TYPE_RGBA, 8, true},
        {"palette8_interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, Kind::PaletteAlphas},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Both sides are odd, so packed rows of 2 or 4 bits end inside a byte and the Adam7 passes
        // come out uneven.
        const std::string path = writePng(kind, 37, 23);
        SDL_Surface* expected = sdlImagePixels(path);
        ASSERT_TRUE(expected) << IMG_GetError();

        PngDecoder stepped(path);
        int steps = 0;
        // A budget of one pixel still gets a whole row done. The call that finishes returns true
        // and is not counted: header and 23 rows are 24 calls, so 23 steps; interlaced, 1 + 7 × 23
        // calls give 161.
        while (!stepped.step(1))
            ++steps;
        SDL_Surface* rows = stepped.releasePixels();
        ASSERT_TRUE(rows) << stepped.error();
        EXPECT_EQ(rows->format->format, SDL_PIXELFORMAT_ARGB8888);
        EXPECT_EQ(firstDifference(rows, expected), "");
        // The header, then one row a step (every pass of an interlaced file).
        EXPECT_EQ(steps, kind.interlaced ? 7 * 23 : 23);

        std::string error;
        SDL_Surface* whole = PngDecoder::decode(path, error);
        ASSERT_TRUE(whole) << error;
        EXPECT_EQ(firstDifference(whole, expected), "");
        SDL_FreeSurface(whole);
        SDL_FreeSurface(rows);
        SDL_FreeSurface(expected);
    }
}

TEST_F(PngDecoderTest, ABudgetSplitsABigPictureIntoStepsOfThatManyPixels) {
    const std::string path = writePng({"big", PNG_COLOR_TYPE_RGBA, 8}, 512, 400);
    PngDecoder decoder(path);
    EXPECT_FALSE(decoder.step(512 * 10)) << "the header is a step of its own";
    int steps = 0;
    // 400 rows at ten a step take 40 calls after the header. The last one returns true and ends
    // the loop uncounted, so `steps` stops at 39.
    while (!decoder.step(512 * 10)) {
        ++steps;
        EXPECT_FALSE(decoder.releasePixels()) << "nothing is handed over half done";
    }
    EXPECT_EQ(steps + 1, 40) << "ten rows a step";
    SDL_Surface* pixels = decoder.releasePixels();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->h, 400);
    SDL_FreeSurface(pixels);
}

TEST_F(PngDecoderTest, ADamagedFileFailsWithAReasonAndNoPixels) {
    const std::string good = writePng({"good", PNG_COLOR_TYPE_RGBA, 8}, 64, 64);
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto write = [](const std::string& name, const std::string& content) {
        const std::string path = (tempDir() / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    // The signature takes 8 bytes, IHDR 25 and the start of the IDAT chunk 8, so compressed data
    // begins at byte 41 and byte 60 lies in it. XOR with a value other than zero is sure to change
    // the byte.
    std::string flipped = bytes;
    flipped[60] = static_cast<char>(flipped[60] ^ 0x5A); // inside the pixel data
    // The cuts follow the PNG layout: the signature is 8 bytes, and the IHDR fields run from byte
    // 16 to 28, so a cut at 20 leaves them incomplete.
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", (tempDir() / "none.png").string()},
        {"not a PNG", write("text.png", "just some text, not a picture")},
        {"only the signature", write("signature.png", bytes.substr(0, 8))},
        {"cut in the header", write("header.png", bytes.substr(0, 20))},
        {"cut in the pixels", write("half.png", bytes.substr(0, bytes.size() / 2))},
        {"pixel data damaged", write("flipped.png", flipped)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PngDecoder decoder(c.path);
        int steps = 0;
        // At one row of 64 pixels a step a sound file would take 65 calls. The limit of 1000 makes
        // a decoder that never ends fail at finished() below instead of hanging the run; a failure
        // must count as finished too.
        while (!decoder.step(64) && steps < 1000)
            ++steps;
        EXPECT_TRUE(decoder.finished());
        EXPECT_FALSE(decoder.releasePixels());
        EXPECT_FALSE(decoder.error().empty());
        PreparedPicture read = PreparedPicture::read(c.path, false);
        EXPECT_FALSE(read.pixels);
        EXPECT_FALSE(read.error.empty());
    }
}

TEST(LoadWorkerSteps, WithoutAThreadEachSliceRunsStepsAndAJobGoesOnWhereItStopped) {
    // With no threads nothing runs on its own: steps happen inside runFor() and finish(), on the
    // test's thread, so the order in `ran` is fixed.
    LoadWorker worker(0);
    std::vector<std::string> ran;
    // Makes a job of `count` steps that notes each one: "a" with 3 gives a0, a1, a2 and returns
    // true at the third. The counter sits behind a shared_ptr so that copies of the closure go on
    // from the same count.
    auto stepsOf = [&ran](std::string name, int count) {
        return [&ran, name, count, left = std::make_shared<int>(count)] {
            ran.push_back(name + std::to_string(count - *left));
            return --*left == 0;
        };
    };
    auto a = worker.submitSteps(stepsOf("a", 3));
    auto b = worker.submitSteps(stepsOf("b", 2));
    worker.runFor(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"a0"})) << "a slice with no time left still runs one step";
    EXPECT_FALSE(a->done());
    worker.runFor(0);
    worker.runFor(0);
    EXPECT_TRUE(a->done());
    EXPECT_FALSE(b->done()) << "the job behind waits for the one in front";
    worker.finish(b);
    EXPECT_EQ(ran, (std::vector<std::string>{"a0", "a1", "a2", "b0", "b1"}));

    // A job dropped half done lets go of what its steps hold (a decoder and its file).
    auto held = std::make_shared<int>(0);
    // This step never reports the end, so cancelling has to end the job. One count is the test's
    // and one the job's; back at 1 while `c` is still held, the handle does not keep the step
    // alive.
    auto c = worker.submitSteps([held] { return false; });
    worker.runFor(0);
    EXPECT_EQ(held.use_count(), 2);
    worker.cancel(c);
    EXPECT_TRUE(c->done());
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(worker.queued(), 0u);
}

TEST(LoadWorkerSteps, WithThreadsASteppedJobRunsToItsEnd) {
    if (!LoadWorker::threadsAvailable()) GTEST_SKIP() << "this build runs loads on the main thread";
    LoadWorker worker(2);
    // Atomic since the steps run on worker threads. The 50th brings it to 0 and returns true; a
    // step run after that would leave it at -1 and fail the last check.
    auto left = std::make_shared<std::atomic<int>>(50);
    auto job = worker.submitSteps([left] { return --*left == 0; });
    worker.finish(job);
    EXPECT_TRUE(job->done());
    EXPECT_EQ(left->load(), 0);
}

} // namespace png_decoder_test
