// Cost of the painter against the bare renderer call it ends in.
//
// N images from one atlas page, each a different region with a random position, rotation, scale
// and alpha (fixed seed), in a sprite on a 447×795 stage. Per frame:
//   engine  painter.begin + drawObject(stage) + finish: traversal, batching, SDL_RenderGeometry
//   bare    the same vertices, computed beforehand, handed to one SDL_RenderGeometry call
//   raster  (1 000 images only) the engine frame plus SDL_RenderFlush, the software renderer
//           actually drawing the pixels
// `render_bench --quick` runs 20 frames of each after 5, without the rasterised run.
// The renderer is SDL's software renderer on a hidden window of the dummy video driver, with
// batching on: SDL_RenderGeometry only queues there. The queue is flushed outside the timed part,
// with a 1×1 clip so that flushing costs next to nothing.

#include "BenchFigures.h"
#include "engine/display/Image.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "engine/render/Painter.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr int kStageWidth = 447;
constexpr int kStageHeight = 795;
// Fewer with --quick, which also leaves out the rasterised run: for callgrind, whose instruction
// counts repeat on a busy machine where times do not.
int gWarmUpFrames = 100;
int gFrames = 200;
constexpr int kAtlasCells = 8; // 8×8 regions of 64×64 pixels on a 512×512 page

using Clock = BenchClock;

// Times `frame` over the measured frames after a warm-up; `between` runs untimed after each.
template <class Frame, class Between> Figures measure(Frame&& frame, Between&& between) {
    std::vector<double> samples;
    samples.reserve(gFrames);
    for (int i = 0; i < gWarmUpFrames + gFrames; ++i) {
        auto t0 = Clock::now();
        frame();
        auto t1 = Clock::now();
        between();
        if (i >= gWarmUpFrames) samples.push_back(micros(t1 - t0));
    }
    return summarise(std::move(samples));
}

TexturePtr makeAtlas() {
    const int cell = 64, size = cell * kAtlasCells;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int cy = 0; cy < kAtlasCells; ++cy) {
        for (int cx = 0; cx < kAtlasCells; ++cx) {
            SDL_Rect outer{cx * cell, cy * cell, cell, cell};
            SDL_Rect inner{cx * cell + 8, cy * cell + 8, cell - 16, cell - 16};
            auto r = static_cast<Uint32>(cx * 32), g = static_cast<Uint32>(cy * 32);
            SDL_FillRect(s, &outer, 0x80000000u | (r << 16) | (g << 8) | 0x40);
            SDL_FillRect(s, &inner, 0xFF000000u | (g << 16) | (r << 8) | 0xC0);
        }
    }
    auto atlas = Texture::fromSurface(s);
    SDL_FreeSurface(s);
    return atlas;
}

// The vertices the painter makes for the stage, worked out once: one quad per image.
void buildVertices(const Stage& stage, const Sprite& layer, std::vector<SDL_Vertex>& vertices,
                   std::vector<int>& indices) {
    vertices.clear();
    indices.clear();
    for (const auto& child : layer.children()) {
        const auto& image = static_cast<const Image&>(*child);
        const Texture& t = *image.texture();
        Matrix m = image.getTransformationMatrix(&stage);
        Rectangle c = t.contentRect();
        const Rectangle& px = t.pixelRegion();
        double pw = t.page()->width(), ph = t.page()->height();
        float u0 = static_cast<float>(px.x / pw), v0 = static_cast<float>(px.y / ph);
        float u1 = static_cast<float>(px.right() / pw), v1 = static_cast<float>(px.bottom() / ph);
        auto a = static_cast<Uint8>(std::clamp(image.alpha(), 0.0, 1.0) * 255.0 + 0.5);
        SDL_Color color{255, 255, 255, a};
        Point p[4] = {m.transform(c.x, c.y), m.transform(c.right(), c.y), m.transform(c.x, c.bottom()),
                      m.transform(c.right(), c.bottom())};
        int base = static_cast<int>(vertices.size());
        vertices.push_back({{static_cast<float>(p[0].x), static_cast<float>(p[0].y)}, color, {u0, v0}});
        vertices.push_back({{static_cast<float>(p[1].x), static_cast<float>(p[1].y)}, color, {u1, v0}});
        vertices.push_back({{static_cast<float>(p[2].x), static_cast<float>(p[2].y)}, color, {u0, v1}});
        vertices.push_back({{static_cast<float>(p[3].x), static_cast<float>(p[3].y)}, color, {u1, v1}});
        const int quad[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
        indices.insert(indices.end(), quad, quad + 6);
    }
}

void runScene(SDL_Renderer* renderer, const TexturePtr& atlas, const std::vector<TexturePtr>& regions,
              int count, bool withRaster) {
    auto stage = Stage::create(kStageWidth, kStageHeight);
    auto layer = Sprite::create();
    stage->addChild(layer);
    std::mt19937 rng(20240611u + static_cast<unsigned>(count));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < count; ++i) {
        auto image = Image::create(regions[rng() % regions.size()]);
        image->setPivot(32, 32);
        image->setPosition(unit(rng) * kStageWidth, unit(rng) * kStageHeight);
        image->setRotation(unit(rng) * 2 * std::numbers::pi);
        image->setScale(0.25 + unit(rng) * 0.75);
        image->setAlpha(0.3 + unit(rng) * 0.7);
        layer->addChild(image);
    }

    Painter painter(renderer);
    const Matrix projection = Matrix::identity();
    SDL_Rect tiny{0, 0, 1, 1};
    auto flushQueue = [&] {
        SDL_RenderFlush(renderer);
    };

    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    buildVertices(*stage, *layer, vertices, indices);
    SDL_Texture* texture = atlas->page()->texture();

    SDL_RenderSetClipRect(renderer, &tiny);
    // The engine's frame and the bare call take turns frame by frame, so whatever else the
    // machine does falls on both alike; the ratio is taken per pair.
    Painter::Stats stats;
    std::vector<double> engineSamples, bareSamples, ratios;
    for (int i = 0; i < gWarmUpFrames + gFrames; ++i) {
        auto t0 = Clock::now();
        painter.begin(projection);
        painter.drawObject(*stage);
        painter.finish();
        auto t1 = Clock::now();
        stats = painter.stats();
        painter.resetStats();
        flushQueue();
        auto t2 = Clock::now();
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size()));
        auto t3 = Clock::now();
        flushQueue();
        if (i < gWarmUpFrames) continue;
        engineSamples.push_back(micros(t1 - t0));
        bareSamples.push_back(micros(t3 - t2));
        ratios.push_back(micros(t1 - t0) / micros(t3 - t2));
    }
    Figures engineFrame = summarise(engineSamples);
    Figures bare = summarise(bareSamples);
    Figures ratio = summarise(ratios);

    painter.setRasterize(false);
    Figures countedOnly = measure(
        [&] {
            painter.begin(projection);
            painter.drawObject(*stage);
            painter.finish();
        },
        [] {});
    painter.setRasterize(true);
    SDL_RenderSetClipRect(renderer, nullptr);

    std::printf("N = %d images, one atlas page\n", count);
    std::printf("  engine frame (traverse + batch + SDL_RenderGeometry): %9.1f us mean, %9.1f us median\n",
                engineFrame.mean, engineFrame.median);
    std::printf("  bare SDL_RenderGeometry, precomputed vertices:         %9.1f us mean, %9.1f us median\n",
                bare.mean, bare.median);
    std::printf("  ratio engine / bare, per pair of frames:               %9.2f (median), %5.2f (mean)\n",
                ratio.median, ratio.mean);
    std::printf("  painter alone, nothing sent (rasterize off):           %9.1f us mean, %9.1f us median\n",
                countedOnly.mean, countedOnly.median);
    std::printf("  draw calls per frame: %d, quads per frame: %d\n", stats.drawCalls, stats.quads);

    if (withRaster) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        Figures raster = measure(
            [&] {
                painter.begin(projection);
                painter.drawObject(*stage);
                painter.finish();
                SDL_RenderFlush(renderer);
            },
            [&] { SDL_RenderClear(renderer); });
        std::printf(
            "  with rasterisation (engine frame + SDL_RenderFlush):  %9.1f us mean, %9.1f us median\n",
            raster.mean, raster.median);
    }
    stage->dispose();
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (quick) {
        gWarmUpFrames = 5;
        gFrames = 20;
    }
    // Headless unless told otherwise; the software renderer queues only when batching is on.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "render_bench: cannot start video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("render_bench", 0, 0, kStageWidth, kStageHeight, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "render_bench: no software renderer: %s\n", SDL_GetError());
        return 1;
    }
    RenderContext::setRenderer(renderer);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    std::printf("renderer: %s (video driver %s), %d frames after %d warm-up frames\n\n", info.name,
                SDL_GetCurrentVideoDriver(), gFrames, gWarmUpFrames);

    TexturePtr atlas = makeAtlas();
    std::vector<TexturePtr> regions;
    for (int cy = 0; cy < kAtlasCells; ++cy) {
        for (int cx = 0; cx < kAtlasCells; ++cx) {
            regions.push_back(Texture::region(atlas, {cx * 64.0, cy * 64.0, 64, 64}));
        }
    }
    runScene(renderer, atlas, regions, 1000, !quick);
    std::printf("\n");
    runScene(renderer, atlas, regions, 10000, false);

    regions.clear();
    atlas.reset();
    RenderContext::setRenderer(nullptr);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
