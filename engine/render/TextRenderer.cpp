#include "engine/render/TextRenderer.h"

#include "engine/core/EngineLog.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace engine {

namespace {

// Textures larger than this on a side are not drawn by every phone; the rest is clipped.
constexpr int kMaxPixels = 4096;
// Beyond this a glyph is larger than any screen the game runs on.
constexpr int kMaxFontPixels = 1024;

struct CodePoint {
    char32_t value;
    std::size_t begin; // byte offset in the paragraph
};

// Code points with their byte offsets; a malformed byte counts as one U+FFFD.
std::vector<CodePoint> decode(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= kSmallest[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!ok) {
            out.push_back({0xFFFD, i});
            ++i;
        } else {
            out.push_back({cp, i});
            i += len;
        }
    }
    return out;
}

bool isSpace(char32_t c) { return c == ' ' || c == 0x3000; }

// Scripts written without spaces between words: a line may end after any of their characters.
bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || // radicals, CJK punctuation, kana, bopomofo, ideographs
           (c >= 0xF900 && c <= 0xFAFF) || // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) || // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) || // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographs
}

// Punctuation that must not start a line.
bool noBreakBefore(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U"!%),.:;?]}¢°·’”…‰℃、。〉》」』】〕〗〙〛〞〟ー～！％），．：；？］｝｡｣､･ｰ";
    return kClosing.find(c) != std::u32string_view::npos;
}

// Punctuation that must not end a line.
bool noBreakAfter(char32_t c) {
    static constexpr std::u32string_view kOpening = U"$([{£¥‘“〈《「『【〔〖〘〚〝＄（［｛｢￡￥";
    return kOpening.find(c) != std::u32string_view::npos;
}

// One line per "\n" ("\r\n" and "\r" too); tabs become spaces, NULs are dropped.
std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    out.emplace_back();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.emplace_back();
        } else if (c == '\t') {
            out.back() += ' ';
        } else if (c != '\0') {
            out.back() += c;
        }
    }
    return out;
}

int measure(TTF_Font* font, std::string_view s) {
    if (s.empty()) return 0;
    std::string copy(s);
    int w = 0, h = 0;
    TTF_SizeUTF8(font, copy.c_str(), &w, &h);
    return w;
}

// Greedy wrapping of one paragraph into lines no wider than `maxWidth` pixels.
class Wrapper {
public:
    Wrapper(TTF_Font* font, std::string_view para, int maxWidth)
        : _font(font), _para(para), _cps(decode(para)), _maxWidth(maxWidth) {
        for (std::size_t i = 1; i < _cps.size(); ++i) {
            char32_t a = _cps[i - 1].value, b = _cps[i].value;
            bool afterSpace = isSpace(a) && !isSpace(b);
            bool betweenCjk = (isCjk(a) || isCjk(b)) && !isSpace(b) && !noBreakBefore(b) && !noBreakAfter(a);
            if (afterSpace || betweenCjk) _breaks.push_back(_cps[i].begin);
        }
        _breaks.push_back(para.size());
    }

    void wrap(std::vector<std::string>& lines, bool& splitWord) {
        std::size_t pos = 0, next = 0;
        while (pos < _para.size()) {
            while (_breaks[next] <= pos)
                ++next;
            // The last break whose line still fits (widths grow with the line).
            std::size_t lo = next, hi = _breaks.size();
            while (lo < hi) {
                std::size_t mid = (lo + hi) / 2;
                if (measure(_font, trimmed(pos, _breaks[mid])) <= _maxWidth) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            std::size_t best = lo > next ? _breaks[lo - 1] : 0;
            if (best) {
                lines.emplace_back(trimmed(pos, best));
                pos = best;
                continue;
            }
            // The next word alone is wider than the box: as many of its characters as fit, at least one.
            splitWord = true;
            std::size_t cut = splitPoint(pos, _breaks[next]);
            lines.emplace_back(_para.substr(pos, cut - pos));
            pos = cut;
        }
    }

private:
    // The text from `begin` to `end` without the spaces it ends with.
    std::string_view trimmed(std::size_t begin, std::size_t end) const {
        std::string_view s = _para.substr(begin, end - begin);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        while (s.size() >= 3 && s.substr(s.size() - 3) == "\u3000")
            s.remove_suffix(3);
        return s;
    }

    // The byte offset ending the longest run of whole characters from `begin` that fits.
    std::size_t splitPoint(std::size_t begin, std::size_t end) const {
        auto first = std::lower_bound(_cps.begin(), _cps.end(), begin,
                                      [](const CodePoint& c, std::size_t off) { return c.begin < off; });
        auto offsetAfter = [&](std::size_t chars) {
            auto it = first + static_cast<std::ptrdiff_t>(chars);
            return it == _cps.end() ? _para.size() : it->begin;
        };
        std::size_t lo = 1, hi = 1;
        while (offsetAfter(hi) < end)
            ++hi;
        // Widths grow with the prefix: find the largest prefix that fits.
        while (lo < hi) {
            std::size_t mid = (lo + hi + 1) / 2;
            if (measure(_font, _para.substr(begin, offsetAfter(mid) - begin)) <= _maxWidth) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        return offsetAfter(lo);
    }

    TTF_Font* _font;
    std::string_view _para;
    std::vector<CodePoint> _cps;
    std::vector<std::size_t> _breaks; // byte offsets where a line may end; the last is the end
    int _maxWidth;
};

double sanitized(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// A layout in device pixels, with the font that measured it.
struct PixelLayout {
    TTF_Font* font = nullptr;
    int pixelSize = 0;
    std::vector<std::string> lines;
    std::vector<SDL_Rect> rects; // one per line, in box pixels
    SDL_Rect bounds{0, 0, 0, 0};
    bool fits = true;
};

// Floor keeps right- and bottom-aligned text inside a box whose size is not a whole pixel count.
int alignedOffset(const std::string& align, const char* start, const char* end, double room) {
    if (align == start) return 0;
    if (align == end) return static_cast<int>(std::floor(room + 1e-6));
    return static_cast<int>(std::floor(room / 2 + 1e-6));
}

PixelLayout layOut(const std::string& text, const TextFormat& format, double boxW, double boxH,
                   double resolution, int pixelSize) {
    PixelLayout out;
    out.pixelSize = pixelSize;
    FontLibrary::Face face = FontLibrary::find(format.font, format.bold, format.italic);
    int style = (format.bold && !face.bold ? TTF_STYLE_BOLD : 0) |
                (format.italic && !face.italic ? TTF_STYLE_ITALIC : 0);
    out.font = FontLibrary::open(face, pixelSize, style);
    int lineHeight = out.font ? TTF_FontHeight(out.font) : 0;
    double leading = std::isfinite(format.leading) ? format.leading * resolution : 0;
    int step =
        out.font ? std::max(0, TTF_FontLineSkip(out.font) + static_cast<int>(std::lround(leading))) : 0;

    if (out.font && pixelSize > 0) {
        int maxWidth = static_cast<int>(std::floor(boxW + 1e-6));
        bool splitWord = false;
        for (const std::string& para : paragraphs(text)) {
            if (para.empty()) {
                out.lines.emplace_back();
            } else {
                Wrapper(out.font, para, maxWidth).wrap(out.lines, splitWord);
            }
        }
        out.fits = !splitWord;
    }

    int count = static_cast<int>(out.lines.size());
    int textHeight = count ? (count - 1) * step + lineHeight : 0;
    int top = alignedOffset(format.vAlign, "top", "bottom", boxH - textHeight);
    for (int i = 0; i < count; ++i) {
        int w = measure(out.font, out.lines[i]);
        out.rects.push_back(
            {alignedOffset(format.hAlign, "left", "right", boxW - w), top + i * step, w, lineHeight});
        out.fits = out.fits && w <= boxW + 1e-6;
    }
    out.fits = out.fits && textHeight <= boxH + 1e-6;
    if (count) {
        int l = out.rects[0].x, r = l + out.rects[0].w;
        for (const SDL_Rect& rc : out.rects) {
            l = std::min(l, rc.x);
            r = std::max(r, rc.x + rc.w);
        }
        out.bounds = {l, top, r - l, textHeight};
    } else {
        out.bounds = {alignedOffset(format.hAlign, "left", "right", boxW), top, 0, 0};
    }
    return out;
}

// The layout at the format's size, or at the largest smaller size that fits when asked to shrink.
PixelLayout fitted(const std::string& text, const TextFormat& format, double width, double height,
                   double resolution, bool shrinkToFit) {
    double boxW = sanitized(width) * resolution, boxH = sanitized(height) * resolution;
    double size = sanitized(format.size);
    int pixelSize =
        size > 0 ? static_cast<int>(std::lround(std::clamp(size * resolution, 1.0, double{kMaxFontPixels})))
                 : 0;
    PixelLayout full = layOut(text, format, boxW, boxH, resolution, pixelSize);
    if (!shrinkToFit || full.fits || !full.font || pixelSize <= 1) return full;
    int lo = 1, hi = pixelSize - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (layOut(text, format, boxW, boxH, resolution, mid).fits) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return layOut(text, format, boxW, boxH, resolution, lo);
}

Rectangle toUnits(const SDL_Rect& r, double resolution) {
    return {r.x / resolution, r.y / resolution, r.w / resolution, r.h / resolution};
}

TextRenderer::Layout toLayout(const PixelLayout& px, double resolution) {
    TextRenderer::Layout out;
    out.hasFont = px.font != nullptr;
    out.fits = px.fits;
    out.fontSize = px.pixelSize / resolution;
    out.bounds = toUnits(px.bounds, resolution);
    for (std::size_t i = 0; i < px.lines.size(); ++i)
        out.lines.push_back({px.lines[i], toUnits(px.rects[i], resolution)});
    return out;
}

double usableResolution(double resolution) { return sanitized(resolution) > 0 ? resolution : 1; }

// Adds a line's coverage to the box: the text has one colour, so only alpha accumulates.
void composite(SDL_Surface* box, SDL_Surface* line, int x, int y, std::uint32_t rgb) {
    int x0 = std::max(0, x), x1 = std::min(box->w, x + line->w);
    int y0 = std::max(0, y), y1 = std::min(box->h, y + line->h);
    SDL_LockSurface(box);
    SDL_LockSurface(line);
    for (int yy = y0; yy < y1; ++yy) {
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(box->pixels) + yy * box->pitch);
        auto* src =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(line->pixels) + (yy - y) * line->pitch);
        for (int xx = x0; xx < x1; ++xx) {
            Uint32 sa = src[xx - x] >> 24;
            if (!sa) continue;
            Uint32 da = dst[xx] >> 24;
            Uint32 a = (sa * 255 + da * (255 - sa) + 127) / 255;
            dst[xx] = (a << 24) | rgb;
        }
    }
    SDL_UnlockSurface(line);
    SDL_UnlockSurface(box);
}

} // namespace

TextRenderer::Layout TextRenderer::layout(const std::string& text, const TextFormat& format, double width,
                                          double height, double resolution, bool shrinkToFit) {
    resolution = usableResolution(resolution);
    return toLayout(fitted(text, format, width, height, resolution, shrinkToFit), resolution);
}

TextRenderer::Result TextRenderer::render(const std::string& text, const TextFormat& format, double width,
                                          double height, double resolution, bool shrinkToFit) {
    resolution = usableResolution(resolution);
    PixelLayout px = fitted(text, format, width, height, resolution, shrinkToFit);
    Result result;
    result.layout = toLayout(px, resolution);
    int w = pixelExtent(width, resolution), h = pixelExtent(height, resolution);
    if (!px.font || px.lines.empty() || w == 0 || h == 0) return result;

    SurfacePtr box(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!box) {
        engineLog(std::string("text: cannot make a surface: ") + SDL_GetError());
        return result;
    }
    std::uint32_t rgb = format.color & 0xFFFFFF;
    // Transparent pixels carry the text colour so filtering at glyph edges does not darken them.
    SDL_FillRect(box.get(), nullptr, rgb);
    SDL_Color fg{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255};
    for (std::size_t i = 0; i < px.lines.size(); ++i) {
        const SDL_Rect& r = px.rects[i];
        if (px.lines[i].empty() || r.y >= h || r.y + r.h <= 0 || r.x >= w || r.x + r.w <= 0) continue;
        SurfacePtr line(TTF_RenderUTF8_Blended(px.font, px.lines[i].c_str(), fg));
        if (line && line->format->format != SDL_PIXELFORMAT_ARGB8888) {
            line.reset(SDL_ConvertSurfaceFormat(line.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        }
        if (!line) {
            engineLog(std::string("text: cannot draw a line: ") + TTF_GetError());
            continue;
        }
        composite(box.get(), line.get(), r.x, r.y, rgb);
    }
    result.surface = std::move(box);
    return result;
}

std::string TextRenderer::validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::vector<CodePoint> cps = decode(text);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        std::size_t end = i + 1 < cps.size() ? cps[i + 1].begin : text.size();
        if (cps[i].value == 0xFFFD && end - cps[i].begin == 1) {
            out += "\uFFFD";
        } else {
            out += text.substr(cps[i].begin, end - cps[i].begin);
        }
    }
    return out;
}

int TextRenderer::pixelExtent(double units, double resolution) {
    double v = sanitized(units) * sanitized(resolution);
    if (v <= 0) return 0;
    return static_cast<int>(std::min<double>(kMaxPixels, std::ceil(v - 1e-6)));
}

} // namespace engine
