/*
 * Draws an SVG text onto a Cairo surface through librsvg and copies the result into a Bitmap with
 * straight alpha. Measuring and rendering both parse the text themselves, so neither depends on
 * the other having run. Failures to parse, to make the surface or to draw become CompileErrors
 * that begin with the caller's name for the document. The handle, surface and context have owning
 * pointers, so a throw at a later step still releases them.
 */
#include "tools/assetc/Rasterizer.h"

#include "tools/assetc/CompileError.h"
#include "tools/assetc/Units.h"

#include <cairo.h>
#include <cmath>
#include <librsvg/rsvg.h>
#include <memory>

namespace assetc {

namespace {

struct HandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, HandleDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Takes over the error: its text is copied before the GError is freed.
std::string takeMessage(GError* error) {
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return message;
}

HandlePtr parse(const std::string& svg, const std::string& what) {
    GError* error = nullptr;
    // Without RSVG_HANDLE_FLAG_UNLIMITED huge documents are refused instead of eating memory.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
    // The stream only borrows the bytes of the string; that is enough because this call reads it
    // to the end before returning.
    RsvgHandle* handle =
        rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    g_object_unref(stream);
    if (!handle) throw CompileError(what + ": not a readable SVG: " + takeMessage(error));
    // Physical lengths need a resolution to become pixels: at 96 dpi, 1in is 96 pixels.
    rsvg_handle_set_dpi(handle, 96.0);
    return HandlePtr(handle);
}

} // namespace

int Rasterizer::pixelsFor(double authored) { return pixelsFor(authored, kPixelsPerAuthoredUnit); }

// Rounds up and gives at least one pixel: 10.2 units at 2 pixels each are 20.4, so 21, and a
// length of 0 gives 1.
int Rasterizer::pixelsFor(double length, double pixelsPerUnit) {
    // The small allowance keeps 100 × 1.4 = 140.00000000000003 at 140 pixels.
    return std::max(1, static_cast<int>(std::ceil(length * pixelsPerUnit - 1e-6)));
}

std::optional<Extent> Rasterizer::intrinsicSize(const std::string& svg, const std::string& what) {
    HandlePtr handle = parse(svg, what);
    double w = 0, h = 0;
    // A width or height in percent has no size in pixels; the call then returns false and the
    // viewBox decides.
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) && w > 0 && h > 0) return Extent{w, h};
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) return Extent{viewBox.width, viewBox.height};
    return std::nullopt;
}

Bitmap Rasterizer::render(const std::string& svg, Extent size, const std::string& what) {
    return render(svg, size, kPixelsPerAuthoredUnit, what);
}

Bitmap Rasterizer::render(const std::string& svg, Extent size, double pixelsPerUnit,
                          const std::string& what) {
    // Written as a negated test so that NaN is refused along with zero and negative sizes.
    if (!(size.width > 0 && size.height > 0)) throw CompileError(what + ": the size must be positive");
    HandlePtr handle = parse(svg, what);
    const int width = pixelsFor(size.width, pixelsPerUnit), height = pixelsFor(size.height, pixelsPerUnit);
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo reports failure through the status of the surface, not with a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw CompileError(what + ": cannot make a " + std::to_string(width) + " × " +
                           std::to_string(height) + " px picture");
    }
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    // The viewport keeps the fractional size: 10.2 units at 2 pixels each span 20.4 of the 21
    // pixels instead of being stretched to the rounded width.
    const RsvgRectangle viewport{0, 0, size.width * pixelsPerUnit, size.height * pixelsPerUnit};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
        throw CompileError(what + ": cannot draw the SVG: " + takeMessage(error));
    }
    // Pending drawing must reach the pixel memory before it is read directly below.
    cairo_surface_flush(surface.get());

    // Cairo holds premultiplied ARGB in native-endian 32-bit words.
    Bitmap out(width, height);
    const unsigned char* base = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = row[x];
            const unsigned a = argb >> 24;
            std::uint8_t* p = out.pixel(x, y);
            // A clear pixel has no colour to recover, and the division below needs a non-zero
            // alpha.
            if (a == 0) continue;
            // Undoes the premultiplication, rounded to nearest: c = 64 at a = 128 gives (16320 +
            // 64) / 128 = 128. As c is at most a, the result stays within 255.
            const auto straight = [a](unsigned c) {
                return static_cast<std::uint8_t>((c * 255 + a / 2) / a);
            };
            p[0] = straight((argb >> 16) & 0xFF);
            p[1] = straight((argb >> 8) & 0xFF);
            p[2] = straight(argb & 0xFF);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

} // namespace assetc
