#include "engine/render/FontLibrary.h"

#include "engine/core/EngineLog.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <map>
#include <tuple>

namespace engine {

namespace {

struct State {
    std::string defaultFamily = FontLibrary::kDefaultFamily;
    // (family, bold, italic) -> face; invalid faces are kept so a miss is logged once.
    std::map<std::tuple<std::string, bool, bool>, FontLibrary::Face> faces;
    // (file, index, pixel size, style) -> font; failures are kept as null.
    std::map<std::tuple<std::string, int, int, int>, TTF_Font*> fonts;
    int fontconfig = -1; // unknown until first used
};

State& state() {
    static State s;
    return s;
}

bool fontconfigReady() {
    State& s = state();
    if (s.fontconfig < 0) {
        s.fontconfig = FcInit() ? 1 : 0;
        if (!s.fontconfig) engineLog("font: fontconfig could not start; only font files given by path work");
    }
    return s.fontconfig == 1;
}

// Family names compare as fontconfig compares them: case and blanks do not count.
std::string familyKey(const std::string& name) {
    std::string k;
    for (unsigned char c : name) {
        if (c != ' ') k += static_cast<char>(std::tolower(c));
    }
    return k;
}

bool isGenericFamily(const std::string& key) {
    return key == "sans-serif" || key == "sans" || key == "serif" || key == "monospace" || key == "mono";
}

bool looksLikeFontFile(const std::string& name) {
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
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

FontLibrary::Face lookUp(const std::string& family, bool bold, bool italic) {
    if (looksLikeFontFile(family)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(family, ec)) return {family, 0, false, false};
        return {};
    }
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

TTF_Font* FontLibrary::open(const Face& face, int pixelSize, int style) {
    if (!face.valid() || pixelSize <= 0) return nullptr;
    State& s = state();
    auto key = std::make_tuple(face.file, face.index, pixelSize, style);
    if (auto it = s.fonts.find(key); it != s.fonts.end()) return it->second;

    TTF_Font* font = nullptr;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        engineLog(std::string("font: cannot start the font rasteriser: ") + TTF_GetError());
    } else {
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
    if (TTF_WasInit()) TTF_Quit();
    if (s.fontconfig == 1) FcFini();
    s.fontconfig = -1;
}

} // namespace engine
