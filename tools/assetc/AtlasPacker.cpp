/*
 * Collects trimmed pictures, merging equal ones under several names, and lays them out on the
 * smallest page its growth steps find. All pictures and aliases must be added before pack(), which
 * leaves the collection unchanged and can be called again. Each name gets its own region, and
 * merged names share one box.
 */
#include "tools/assetc/AtlasPacker.h"

#include "tools/assetc/CompileError.h"

#include <algorithm>
#include <numeric>
#include <stb/stb_rect_pack.h>

namespace assetc {

void AtlasPacker::add(const std::string& name, const Bitmap& frame) {
    PixelBox trim = frame.opaqueBox();
    // A fully transparent picture keeps one clear pixel so it still has a region.
    if (trim.width == 0) trim = {0, 0, 1, 1};
    Bitmap pixels = frame.crop(trim);
    for (Picture& p : _pictures) {
        // Equal pixels are not enough: the trim offset and frame size are shared by all names of a
        // picture, so they must match too.
        if (p.trim == trim && p.frameWidth == frame.width() && p.frameHeight == frame.height() &&
            p.pixels == pixels) {
            p.names.push_back(name);
            return;
        }
    }
    _pictures.push_back({std::move(pixels), trim, frame.width(), frame.height(), {name}});
}

void AtlasPacker::addAlias(const std::string& name, const std::string& existing) {
    for (Picture& p : _pictures) {
        if (std::find(p.names.begin(), p.names.end(), existing) != p.names.end()) {
            p.names.push_back(name);
            return;
        }
    }
    // The existing name has to be added before its alias.
    throw CompileError(name + ": no atlas picture " + existing);
}

AtlasPacker::Page AtlasPacker::pack(int maxSize) const {
    // Pictures in a fixed order (largest first, then by first name) so the packer, which sorts
    // by height with an unstable sort, gets the same input every run.
    std::vector<std::size_t> order(_pictures.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        const Picture &pa = _pictures[a], &pb = _pictures[b];
        if (pa.pixels.height() != pb.pixels.height()) return pa.pixels.height() > pb.pixels.height();
        if (pa.pixels.width() != pb.pixels.width()) return pa.pixels.width() > pb.pixels.width();
        return pa.names.front() < pb.names.front();
    });

    // Builds the error but does not throw it, so both places that give up report the same three
    // largest pictures, ranked by area.
    auto failure = [&]() {
        std::vector<std::size_t> bySize = order;
        std::stable_sort(bySize.begin(), bySize.end(), [this](std::size_t a, std::size_t b) {
            const auto area = [](const Picture& p) {
                return static_cast<long>(p.pixels.width()) * p.pixels.height();
            };
            return area(_pictures[a]) > area(_pictures[b]);
        });
        std::string largest;
        for (std::size_t i = 0; i < std::min<std::size_t>(3, bySize.size()); ++i) {
            const Picture& p = _pictures[bySize[i]];
            largest += (i ? ", " : "") + p.names.front() + " (" + std::to_string(p.pixels.width()) + " × " +
                       std::to_string(p.pixels.height()) + " px)";
        }
        return CompileError("the atlas pictures do not fit one " + std::to_string(maxSize) + " × " +
                            std::to_string(maxSize) + " page; the largest are " + largest +
                            "; give large pictures \"big\": true");
    };

    std::vector<stbrp_rect> rects(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Picture& p = _pictures[order[i]];
        rects[i].id = static_cast<int>(i);
        // The padding goes on both sides, so a picture is w + 2 · kPadding wide to the packer.
        rects[i].w = p.pixels.width() + 2 * kPadding;
        rects[i].h = p.pixels.height() + 2 * kPadding;
        // No page could hold this picture, so it fails before any growing.
        if (rects[i].w > maxSize || rects[i].h > maxSize) throw failure();
    }

    int width = std::min(16, maxSize), height = std::min(16, maxSize);
    for (;;) {
        // As many nodes as the page is wide, which stb_rect_pack needs to be sure of not running
        // out.
        std::vector<stbrp_node> nodes(static_cast<std::size_t>(width));
        stbrp_context context;
        stbrp_init_target(&context, width, height, nodes.data(), width);
        for (stbrp_rect& r : rects)
            r.was_packed = 0;
        // With no pictures the loop ends at once with the starting page.
        if (rects.empty() || stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) break;
        if (width == maxSize && height == maxSize) throw failure();
        // Squares and pages twice as wide, growing by half the area at a time.
        if (width == height) {
            // Sizes run 16 × 16, 32 × 16, 32 × 32 and so on, each side capped at maxSize. Width is
            // never less than height, so both reach the cap before the loop gives up.
            width = std::min(width * 2, maxSize);
        } else {
            height = std::min(height * 2, maxSize);
        }
    }

    Page page;
    page.pixels = Bitmap(width, height);
    for (const stbrp_rect& r : rects) {
        // The id leads back through order to the picture, whatever order the packer leaves the
        // rectangles in.
        const Picture& p = _pictures[order[static_cast<std::size_t>(r.id)]];
        // Moves from the padded rectangle to the picture inside it.
        const PixelBox box{r.x + kPadding, r.y + kPadding, p.pixels.width(), p.pixels.height()};
        page.pixels.blit(p.pixels, box.x, box.y);
        // Follows the blit because it is given only the box, so the picture must already be on the
        // page.
        page.pixels.extrude(box, kExtrude);
        for (const std::string& name : p.names) {
            page.regions.push_back({name, box, p.trim.x, p.trim.y, p.frameWidth, p.frameHeight});
        }
    }
    // Sorted by name, so the regions do not depend on where the packer put them.
    std::sort(page.regions.begin(), page.regions.end(),
              [](const AtlasRegion& a, const AtlasRegion& b) { return a.name < b.name; });
    return page;
}

} // namespace assetc
