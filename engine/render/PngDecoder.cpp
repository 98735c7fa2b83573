/*
 * Drives libpng's row reader as a small state machine: the first step opens the file, reads the
 * header and allocates the surface, later steps read rows, and the state ends at Done or Failed.
 * Errors inside libpng jump back into step, which turns them into a stored message and the Failed
 * state. The file and the libpng structs are released as soon as decoding ends either way, while a
 * finished surface stays until releasePixels hands it over or the destructor frees it.
 */
#include "engine/render/PngDecoder.h"

#include <SDL.h>
#include <png.h>
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <utility>

namespace engine {

namespace {
png_structp pngOf(void* p) { return static_cast<png_structp>(p); }
png_infop infoOf(void* p) { return static_cast<png_infop>(p); }

// The library's message goes to the decoder's buffer, then back to the step that called it.
void onError(png_structp png, png_const_charp message) {
    auto* buffer = static_cast<char*>(png_get_error_ptr(png));
    // Copied before the jump, because libpng may have built the text in a stack buffer that the
    // jump discards.
    SDL_strlcpy(buffer, message ? message : "damaged file", PngDecoder::ErrorBytes);
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}
} // namespace

PngDecoder::PngDecoder(const std::string& path) : _path(path) {}

PngDecoder::~PngDecoder() {
    close();
    if (_pixels) SDL_FreeSurface(_pixels);
}

void PngDecoder::close() {
    if (_png) {
        png_structp png = pngOf(_png);
        png_infop info = infoOf(_info);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        // Nulling the handles makes a second call harmless, since the destructor calls this again
        // after a failure or a finished decode.
        _png = _info = nullptr;
    }
    if (_file) std::fclose(_file);
    _file = nullptr;
}

void PngDecoder::fail(std::string why) {
    _state = State::Failed;
    _error = std::move(why);
    close();
    if (_pixels) SDL_FreeSurface(_pixels);
    _pixels = nullptr;
}

bool PngDecoder::start() {
    _file = std::fopen(_path.c_str(), "rb");
    if (!_file) {
        fail(std::strerror(errno));
        return false;
    }
    unsigned char signature[8];
    if (std::fread(signature, 1, sizeof signature, _file) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0) {
        fail("not a PNG file");
        return false;
    }
    _png = png_create_read_struct(PNG_LIBPNG_VER_STRING, _libraryError, onError, onWarning);
    if (_png) _info = png_create_info_struct(pngOf(_png));
    if (!_png || !_info) {
        fail("out of memory");
        return false;
    }
    return true;
}

bool PngDecoder::step(std::size_t pixels) {
    if (finished()) return true;
    if (_state == State::Header && !start()) return true;
    // The jump target is set anew on every step, because the one from the previous step refers to
    // a stack frame that has returned.
    png_structp png = pngOf(_png);
    png_infop info = infoOf(_info);
    // libpng reports errors by jumping back here; nothing between owns anything.
    if (setjmp(png_jmpbuf(png))) {
        fail(_libraryError);
        return true;
    }
    if (_state == State::Header) {
        png_init_io(png, _file);
        // start() has already consumed the 8 signature bytes, so libpng must not expect them
        // again.
        png_set_sig_bytes(png, 8);
        png_read_info(png, info);
        const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
        if (depth == 16) png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        if (transparentColour) png_set_tRNS_to_alpha(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        // A palette or plain colour image can still carry transparency in a tRNS chunk, which the
        // colour type alone does not show.
        const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;
        // ARGB8888 as one 32-bit word in the machine's byte order.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        png_set_bgr(png);
        if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
        if (alpha) png_set_swap_alpha(png);
        else png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
        // Gives 7 for an interlaced file and 1 otherwise; it has to come before
        // png_read_update_info, which fixes the row layout.
        _passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        // Rows are written straight into a surface of 4 bytes a pixel, so a longer row would run
        // past its end.
        if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * 4) png_error(png, "unexpected row layout");
        _pixels = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        if (!_pixels) png_error(png, "out of memory");
        _state = State::Rows;
        return false; // the rows start with the next step
    }
    const int w = _pixels->w, h = _pixels->h;
    // With 262144 pixels asked for and a width of 1000 this is 262 rows; a picture wider than the
    // budget still advances by one row.
    const std::size_t rows = std::max<std::size_t>(1, pixels / static_cast<std::size_t>(w));
    for (std::size_t n = 0; n < rows && _pass < _passes; ++n) {
        // Each pass goes over the same surface rows, since libpng merges its pixels with those the
        // earlier passes left there.
        png_read_row(png, static_cast<png_bytep>(_pixels->pixels) + static_cast<std::ptrdiff_t>(_row) * _pixels->pitch,
                     nullptr);
        if (++_row == h) {
            _row = 0;
            ++_pass;
        }
    }
    if (_pass < _passes) return false;
    // What follows the pixels is not read: a file cut after them still gives its picture.
    close();
    _state = State::Done;
    return true;
}

// The exchange leaves null behind, so the destructor does not free what the caller now owns, and a
// second call returns null.
SDL_Surface* PngDecoder::releasePixels() { return _state == State::Done ? std::exchange(_pixels, nullptr) : nullptr; }

SDL_Surface* PngDecoder::decode(const std::string& path, std::string& error) {
    PngDecoder decoder(path);
    // The first step reads the header; the largest possible budget then lets the row loop run
    // until the passes end.
    while (!decoder.step(static_cast<std::size_t>(-1))) {
    }
    error = decoder.error();
    return decoder.releasePixels();
}

} // namespace engine
