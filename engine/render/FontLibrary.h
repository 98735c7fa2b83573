#pragma once

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Finds font files by family name and keeps the fonts it opened, so a text field drawn again does
// not read the file again. Fonts added from a folder (the package's own) come first; fontconfig,
// where the build has it, finds the families they lack. Lookups are cached too: a missing family
// is reported once, not on every redraw.
class FontLibrary {
public:
    // A face in a font file. `bold` and `italic` say what the face itself is; what was asked
    // for and the face lacks is added by the rasteriser.
    struct Face {
        std::string file;
        int index = 0;
        bool bold = false;
        bool italic = false;
        bool valid() const { return !file.empty(); }
    };

    static constexpr const char* kDefaultFamily = "Noto Sans CJK SC";

    // The face for a family (or the path of a .ttf/.otf/.ttc file) in the closest weight and
    // slant. An unknown family logs a line and gives the default family's face; when that is
    // not installed either the result is invalid.
    static Face find(const std::string& family, bool bold, bool italic);

    // Makes every font file (.ttf/.otf/.ttc) in `folder` the first choice for its family, read
    // from the file's own names. Returns how many faces were added; a file that cannot be read
    // is logged and skipped. Adding a folder again adds nothing new.
    static int addFolder(const std::string& folder);

    // The face opened at `pixelSize` pixels per em with TTF_STYLE_* flags; null (and a log line)
    // when the file cannot be opened. The font stays owned by the library.
    static TTF_Font* open(const Face& face, int pixelSize, int style);

    // The family used when a requested one is missing; the game may pick its own.
    static const std::string& defaultFamily();
    static void setDefaultFamily(std::string family);

    // Closes every open font and forgets the lookups (after installing fonts, or at shutdown).
    static void clear();
    // Closes every font, forgets the added folders and stops the font libraries (at program end;
    // they start again on use).
    static void shutdown();
};

} // namespace engine
