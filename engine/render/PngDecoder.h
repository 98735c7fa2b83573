#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct SDL_Surface;

namespace engine {

// Decodes a PNG file into ARGB8888 pixels a few rows at a time, so that a loader without a
// thread can spread one big picture over many frames. Any PNG kind (palette, grey, 16-bit,
// interlaced, with or without alpha) comes out as the same pixels SDL_image would give.
class PngDecoder {
public:
    // Pixels one step decodes when the caller has no budget of its own: about a millisecond.
    static constexpr std::size_t StepPixels = 256u * 1024u;
    // Room for the library's own message.
    static constexpr std::size_t ErrorBytes = 256;

    explicit PngDecoder(const std::string& path);
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Decodes rows until about `pixels` more pixels are done (at least one row; the header
    // first). True once the picture is complete or has failed.
    bool step(std::size_t pixels = StepPixels);
    bool finished() const { return _state == State::Done || _state == State::Failed; }
    // The pixels once complete, handed over to the caller; null before, or on failure.
    SDL_Surface* releasePixels();
    // Why it failed, when it did.
    const std::string& error() const { return _error; }

    // The whole file in one go.
    static SDL_Surface* decode(const std::string& path, std::string& error);

private:
    enum class State { Header, Rows, Done, Failed };
    bool start();
    void fail(std::string why);
    void close();

    State _state = State::Header;
    std::string _path;
    std::FILE* _file = nullptr;
    void* _png = nullptr;  // png_structp
    void* _info = nullptr; // png_infop
    SDL_Surface* _pixels = nullptr;
    int _passes = 1, _pass = 0, _row = 0;
    std::string _error;
    char _libraryError[ErrorBytes] = {};
};

} // namespace engine
