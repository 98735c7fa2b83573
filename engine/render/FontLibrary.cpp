#include "engine/render/FontLibrary.h"

#include "engine/core/EngineLog.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <tuple>
#include <vector>

#if WUGO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace engine {

namespace {

struct State {
    std::string defaultFamily = FontLibrary::kDefaultFamily;
    // (family, bold, italic) -> face; invalid faces are kept so a miss is logged once.
    std::map<std::tuple<std::string, bool, bool>, FontLibrary::Face> faces;
    // (file, index, pixel size, style) -> font; failures are kept as null.
    std::map<std::tuple<std::string, int, int, int>, TTF_Font*> fonts;
    // Family key -> the faces added from folders, in the order they were added.
    std::map<std::string, std::vector<FontLibrary::Face>> added;
    int fontconfig = -1; // unknown until first used
};

State& state() {
    static State s;
    return s;
}

#if WUGO_FONTCONFIG
bool fontconfigReady() {
    State& s = state();
    if (s.fontconfig < 0) {
        s.fontconfig = FcInit() ? 1 : 0;
        if (!s.fontconfig) engineLog("font: fontconfig could not start; only font files given by path work");
    }
    return s.fontconfig == 1;
}
#endif

// Family names compare as fontconfig compares them: case and blanks do not count.
std::string familyKey(const std::string& name) {
    std::string k;
    for (unsigned char c : name) {
        if (c != ' ') k += static_cast<char>(std::tolower(c));
    }
    return k;
}

bool looksLikeFontFile(const std::string& name) {
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

bool startRasteriser() {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    engineLog(std::string("font: cannot start the font rasteriser: ") + TTF_GetError());
    return false;
}

bool styleNameSays(std::string style, std::initializer_list<const char*> words) {
    std::transform(style.begin(), style.end(), style.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : words)
        if (style.find(word) != std::string::npos) return true;
    return false;
}

// The added face of `family` closest to the weight and slant asked for: weight counts first.
FontLibrary::Face addedFace(const std::string& family, bool bold, bool italic) {
    const auto& added = state().added;
    const auto it = added.find(familyKey(family));
    if (it == added.end()) return {};
    const FontLibrary::Face* best = nullptr;
    int bestScore = -1;
    for (const auto& face : it->second) {
        const int score = (face.bold == bold ? 2 : 0) + (face.italic == italic ? 1 : 0);
        if (score > bestScore) {
            best = &face;
            bestScore = score;
        }
    }
    return *best;
}

#if WUGO_FONTCONFIG
bool isGenericFamily(const std::string& key) {
    return key == "sans-serif" || key == "sans" || key == "serif" || key == "monospace" || key == "mono";
}

// The installed face of `family` closest to the weight and slant asked for; invalid when
// fontconfig only has a substitute from another family.
FontLibrary::Face matchFamily(const std::string& family, bool bold, bool italic) {
    FontLibrary::Face face;
    if (family.empty() || !fontconfigReady()) return face;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return face;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return face;

    std::string wanted = familyKey(family);
    bool sameFamily = isGenericFamily(wanted);
    FcChar8* value = nullptr;
    for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        sameFamily = familyKey(reinterpret_cast<const char*>(value)) == wanted;
    }
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
        face.file = reinterpret_cast<const char*>(value);
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        face.index = index & 0xFFFF; // the upper bits name an instance of a variable font
        // fontconfig's synthetic styles only ask the renderer to embolden or shear the upright
        // face; the rasteriser does that itself, so such a face is not bold or italic.
        FcBool embolden = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        FcMatrix* shear = nullptr;
        bool sheared = FcPatternGetMatrix(match, FC_MATRIX, 0, &shear) == FcResultMatch && shear->xy != 0;
        face.bold = weight >= FC_WEIGHT_DEMIBOLD && !embolden;
        face.italic = slant != FC_SLANT_ROMAN && !sheared;
    }
    FcPatternDestroy(match);
    return face;
}
#else
// Built without fontconfig: only added fonts and files given by path.
FontLibrary::Face matchFamily(const std::string&, bool, bool) { return {}; }
#endif

FontLibrary::Face lookUp(const std::string& family, bool bold, bool italic) {
    if (looksLikeFontFile(family)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(family, ec)) return {family, 0, false, false};
        return {};
    }
    if (FontLibrary::Face face = addedFace(family, bold, italic); face.valid()) return face;
    return matchFamily(family, bold, italic);
}

} // namespace

FontLibrary::Face FontLibrary::find(const std::string& family, bool bold, bool italic) {
    State& s = state();
    auto key = std::make_tuple(family, bold, italic);
    if (auto it = s.faces.find(key); it != s.faces.end()) return it->second;

    Face face = lookUp(family, bold, italic);
    if (!face.valid() && family != s.defaultFamily) {
        engineLog("font: \"" + family + "\" is not installed; using \"" + s.defaultFamily + "\"");
        face = find(s.defaultFamily, bold, italic);
    } else if (!face.valid()) {
        engineLog("font: the default font \"" + family + "\" is not installed; text is not drawn");
    }
    s.faces[key] = face;
    return face;
}

int FontLibrary::addFolder(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && looksLikeFontFile(entry.path().filename().string())) files.push_back(entry.path());
    // Directory order is the file system's; the faces of a family are tried in a fixed order.
    std::sort(files.begin(), files.end());
    if (files.empty() || !startRasteriser()) return 0;

    State& s = state();
    int count = 0;
    for (const auto& path : files) {
        const std::string file = path.string();
        long faces = 1;
        for (long index = 0; index < faces; ++index) {
            TTF_Font* font = TTF_OpenFontIndex(file.c_str(), 16, index);
            if (!font) {
                engineLog("font: cannot read " + file + ": " + TTF_GetError());
                break;
            }
            faces = TTF_FontFaces(font);
            // The names belong to the open font.
            const char* familyText = TTF_FontFaceFamilyName(font);
            const char* styleText = TTF_FontFaceStyleName(font);
            const std::string familyName = familyText ? familyText : "";
            const std::string style = styleText ? styleText : "";
            TTF_CloseFont(font);
            Face face{file, static_cast<int>(index), styleNameSays(style, {"bold", "black", "heavy"}),
                      styleNameSays(style, {"italic", "oblique"})};
            if (familyName.empty()) {
                engineLog("font: " + file + " names no family; not used");
                continue;
            }
            auto& known = s.added[familyKey(familyName)];
            const bool isNew = std::none_of(known.begin(), known.end(), [&](const Face& k) {
                return k.file == face.file && k.index == face.index;
            });
            if (isNew) {
                known.push_back(face);
                ++count;
            }
        }
    }
    // Lookups made before may have gone to fontconfig or the default.
    if (count) s.faces.clear();
    return count;
}

TTF_Font* FontLibrary::open(const Face& face, int pixelSize, int style) {
    if (!face.valid() || pixelSize <= 0) return nullptr;
    State& s = state();
    auto key = std::make_tuple(face.file, face.index, pixelSize, style);
    if (auto it = s.fonts.find(key); it != s.fonts.end()) return it->second;

    TTF_Font* font = nullptr;
    if (startRasteriser()) {
        font = TTF_OpenFontIndex(face.file.c_str(), pixelSize, face.index);
        if (font) {
            TTF_SetFontStyle(font, style);
        } else {
            engineLog("font: cannot open " + face.file + ": " + TTF_GetError());
        }
    }
    s.fonts[key] = font;
    return font;
}

const std::string& FontLibrary::defaultFamily() { return state().defaultFamily; }

void FontLibrary::setDefaultFamily(std::string family) {
    State& s = state();
    if (family != s.defaultFamily) {
        s.defaultFamily = std::move(family);
        s.faces.clear();
    }
}

void FontLibrary::clear() {
    State& s = state();
    for (auto& [key, font] : s.fonts) {
        if (font) TTF_CloseFont(font);
    }
    s.fonts.clear();
    s.faces.clear();
}

void FontLibrary::shutdown() {
    clear();
    State& s = state();
    s.added.clear();
    if (TTF_WasInit()) TTF_Quit();
#if WUGO_FONTCONFIG
    if (s.fontconfig == 1) FcFini();
#endif
    s.fontconfig = -1;
}

} // namespace engine
