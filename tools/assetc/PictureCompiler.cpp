/*
 * Builds PNG pictures from a JSON list in which a picture is a stack of layers and a group is a
 * named stack that layers can reuse. compile() loads the list, tries every group, composes each
 * picture into one SVG document and rasterizes them last. A layer that uses a group leads from
 * placeLayer() back into placeLayers() on the same SvgComposer, while _placing holds the chain of
 * groups being placed. SVG texts read from disk are kept in _files, so layers that share a file do
 * not read it again.
 */
#include "tools/assetc/PictureCompiler.h"

#include "tools/assetc/CompileError.h"
#include "tools/assetc/PngEncoder.h"
#include "tools/assetc/SourceCheck.h"
#include "tools/assetc/SvgComposer.h"
#include "tools/assetc/Units.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>

namespace assetc {

namespace fs = std::filesystem;

namespace {

// Icons are drawn on a 64-unit square unless told otherwise, as in libraries.
constexpr double kIconSize = 64;

// Letters, digits, "_" and "-", at least one.
bool validName(std::string_view name) {
    // The emptiness test is needed because std::all_of is true for an empty range.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char ch) {
        return std::isalnum(ch) || ch == '_' || ch == '-';
    });
}

// A path in the package: folders and a file name of name characters, ending ".png".
bool validPictureName(std::string_view name) {
    constexpr std::string_view kSuffix = ".png";
    if (!name.ends_with(kSuffix)) return false;
    name.remove_suffix(kSuffix.size());
    // Checks and strips one folder at a time: "icon/1" has "icon" tested here and "1" after the
    // loop. Empty pieces fail, so "/a.png" and "a//b.png" are refused, and so is "..", as a dot is
    // not a name character.
    for (std::size_t slash; (slash = name.find('/')) != std::string_view::npos;
         name.remove_prefix(slash + 1)) {
        if (!validName(name.substr(0, slash))) return false;
    }
    return validName(name);
}

bool validColor(std::string_view color) {
    // The length is tested first, so the accesses after it stay in range. Both letter cases pass,
    // but the short "#abc" form does not.
    return color.size() == 7 && color[0] == '#' &&
           std::all_of(color.begin() + 1, color.end(), [](unsigned char ch) { return std::isxdigit(ch); });
}

// translate(x y) rotate(r) scale(sx sy) translate(−pivot), leaving out what does nothing.
std::string transformOf(double x, double y, double rotation, double scaleX, double scaleY,
                        std::array<double, 2> pivot) {
    // SVG applies the rightmost step first: the pivot goes to the origin, then come scale,
    // rotation and the move to x, y. With pivot (10, 10), scale 2 and x 100, the point (15, 10)
    // goes to (5, 0), then (10, 0), then (110, 0). Another order would turn and scale around a
    // different point.
    std::string out;
    const auto add = [&out](const std::string& step) {
        out += (out.empty() ? "" : " ") + step;
    };
    if (x != 0 || y != 0) add("translate(" + SvgComposer::number(x) + " " + SvgComposer::number(y) + ")");
    if (rotation != 0) add("rotate(" + SvgComposer::number(rotation) + ")");
    if (scaleX != 1 || scaleY != 1)
        add("scale(" + SvgComposer::number(scaleX) + " " + SvgComposer::number(scaleY) + ")");
    if (pivot[0] != 0 || pivot[1] != 0)
        add("translate(" + SvgComposer::number(-pivot[0]) + " " + SvgComposer::number(-pivot[1]) + ")");
    return out;
}

} // namespace

// _name is taken from _options because the parameter has already been moved from. It serves as the
// list's name in messages.
PictureCompiler::PictureCompiler(PictureOptions options)
    : _options(std::move(options)), _name(_options.listFile.filename().string()), _icons(_options.iconDir) {}

// Checks the outer shape and the names only; the contents of pictures and groups are checked when
// they are composed.
void PictureCompiler::load() {
    const nlohmann::json doc = SourceCheck::readFile(_options.listFile, _name);
    SourceCheck::keys(doc, {"pictures", "groups"}, _name);
    if (!doc.contains("pictures")) throw CompileError(_name + ": needs \"pictures\"");
    _pictures = doc["pictures"];
    SourceCheck::object(_pictures, "pictures");
    // "groups" may be left out, which gives an empty object, so later lookups need no special
    // case.
    _groups = doc.value("groups", nlohmann::json::object());
    SourceCheck::object(_groups, "groups");
    // Each picture name is also its output path, so it is checked before any work is done on the
    // picture.
    for (const auto& [name, unused] : _pictures.items()) {
        if (!validPictureName(name)) {
            throw CompileError("picture " + name +
                               ": the name must be a path like \"icon/1.png\" (letters, "
                               "digits, \"_\", \"-\" and \"/\", ending in .png)");
        }
    }
    for (const auto& [name, unused] : _groups.items()) {
        if (!validName(name))
            throw CompileError("group " + name + ": the name holds only letters, digits, \"_\" and \"-\"");
    }
}

const std::string& PictureCompiler::readSvg(const fs::path& file, const std::string& shown,
                                            const std::string& where, const char* kind) {
    // A file found in the cache skips the disk checks too. Failures throw before anything is
    // stored, so a file that could not be opened leaves no entry.
    if (auto it = _files.find(file); it != _files.end()) return it->second;
    if (!fs::is_regular_file(file)) {
        throw CompileError(where + ": no " + kind + " " + shown + " (" + file.string() + ")");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CompileError(where + ": cannot read " + file.string());
    return _files[file] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PictureCompiler::placeLayers(SvgComposer& out, const nlohmann::json& layers, const std::string& where) {
    if (!layers.is_array()) throw CompileError(where + ": \"layers\" must be a list of layers");
    // Layers are counted from 1 in messages, though the array index starts at 0.
    for (std::size_t i = 0; i < layers.size(); ++i)
        placeLayer(out, layers[i], where + " layer " + std::to_string(i + 1));
}

void PictureCompiler::placeLayer(SvgComposer& out, const nlohmann::json& layer, const std::string& where) {
    SourceCheck::keys(layer,
                      {"svg", "kit", "icon", "use", "x", "y", "scale", "scaleX", "scaleY", "rotation",
                       "pivot", "size", "color"},
                      where);
    int origins = 0;
    for (const char* key : {"svg", "kit", "icon", "use"})
        origins += static_cast<int>(layer.contains(key));
    if (origins != 1)
        throw CompileError(where + ": give exactly one of \"svg\", \"kit\", \"icon\" and \"use\"");

    const double x = SourceCheck::number(layer, "x", 0, where);
    const double y = SourceCheck::number(layer, "y", 0, where);
    const double rotation = SourceCheck::number(layer, "rotation", 0, where);
    if (layer.contains("scale") && (layer.contains("scaleX") || layer.contains("scaleY"))) {
        throw CompileError(where + ": give \"scale\" or \"scaleX\"/\"scaleY\", not both");
    }
    // "scale" is the fallback for both axes: "scale": 3 gives 3 and 3, while "scaleX": 2 alone
    // gives 2 and 1, so only one axis is stretched.
    const double scale = SourceCheck::number(layer, "scale", 1, where);
    const double scaleX = SourceCheck::number(layer, "scaleX", scale, where);
    const double scaleY = SourceCheck::number(layer, "scaleY", scale, where);
    const auto pivot = SourceCheck::numbers<2>(layer, "pivot", {0, 0}, where);
    const std::string color = SourceCheck::string(layer, "color", "", where);
    if (!color.empty() && !validColor(color)) throw CompileError(where + ": \"color\" must be \"#RRGGBB\"");
    // Worked out before the branch because groups and single drawings are placed with the same
    // transform.
    const std::string transform = transformOf(x, y, rotation, scaleX, scaleY, pivot);

    if (layer.contains("use")) {
        if (layer.contains("size")) throw CompileError(where + ": a group has no \"size\"; scale it instead");
        const std::string group = SourceCheck::string(layer, "use", "", where);
        if (!_groups.contains(group))
            throw CompileError(where + ": uses group " + group + ", which does not exist");
        // A group already being placed must not be entered again, or the recursion would not end.
        // The chain starts at its first occurrence: with a, b open and b using a, the message
        // reads "group a contains itself (a → b → a)".
        for (std::size_t i = 0; i < _placing.size(); ++i) {
            if (_placing[i] != group) continue;
            std::string chain;
            for (std::size_t j = i; j < _placing.size(); ++j)
                chain += _placing[j] + " → ";
            throw CompileError("group " + group + " contains itself (" + chain + group + ")");
        }
        // The name stays on the list only while the group's layers are placed, so using one group
        // twice side by side is not taken for a cycle.
        _placing.push_back(group);
        out.open(transform, color);
        // The location restarts at the group's name, so a fault inside it is reported where it is
        // written, not where it is used.
        placeLayers(out, _groups[group], "group " + group);
        out.close();
        _placing.pop_back();
        return;
    }

    std::string svg, shown;
    if (layer.contains("svg")) {
        shown = SourceCheck::string(layer, "svg", "", where);
        // These paths start at the folder of the list file, "kit" paths at the kit folder.
        svg = readSvg(_options.listFile.parent_path() / shown, shown, where, "file");
    } else if (layer.contains("kit")) {
        shown = SourceCheck::string(layer, "kit", "", where);
        svg = readSvg(_options.kitDir / shown, shown, where, "kit file");
    } else {
        shown = SourceCheck::string(layer, "icon", "", where);
        // The icon set is given only the icon's name, so the layer's location is added to its
        // message here.
        try {
            svg = _icons.svg(shown);
        } catch (const CompileError& e) {
            throw CompileError(where + ": " + e.what());
        }
    }
    const std::string what = where + " (" + shown + ")";
    // Read even when "size" is given, because place() takes the SVG's own size as well as the
    // wanted one.
    const std::optional<Extent> own = Rasterizer::intrinsicSize(svg, what);
    constexpr double kUnset = -1;
    const auto given = SourceCheck::numbers<2>(layer, "size", {kUnset, kUnset}, where);
    Extent size;
    if (given[0] != kUnset || given[1] != kUnset) {
        size = {given[0], given[1]};
    } else if (layer.contains("icon")) {
        size = {kIconSize, kIconSize};
    } else if (own) {
        size = *own;
    } else {
        throw CompileError(where + ": " + shown +
                           " gives no size: give the svg a width and height, or set \"size\"");
    }
    if (!(size.width > 0 && size.height > 0)) throw CompileError(where + ": the size must be positive");

    out.open(transform, color);
    // An SVG that states no size of its own is taken to be as large as the wanted size.
    out.place(svg, size, own.value_or(size), what);
    out.close();
}

PictureCompiler::Picture PictureCompiler::compose(const std::string& name, const nlohmann::json& def) {
    const std::string where = "picture " + name;
    SourceCheck::keys(def, {"size", "corner", "layers"}, where);
    if (!def.contains("size")) throw CompileError(where + ": needs a \"size\" [width, height]");
    if (!def.contains("layers")) throw CompileError(where + ": needs \"layers\"");
    const auto size = SourceCheck::numbers<2>(def, "size", {0, 0}, where);
    if (!(size[0] > 0 && size[1] > 0)) throw CompileError(where + ": the size must be positive");
    // Limits each side in pixels at kPixelsPerUnit, the same scale compile() later passes to
    // render(), so the check matches what will be drawn.
    if (Rasterizer::pixelsFor(size[0], kPixelsPerUnit) > kMaxPicturePixels ||
        Rasterizer::pixelsFor(size[1], kPixelsPerUnit) > kMaxPicturePixels) {
        throw CompileError(where + ": " + SvgComposer::number(size[0]) + " × " +
                           SvgComposer::number(size[1]) + " units is too large to draw");
    }
    const double corner = SourceCheck::number(def, "corner", 0, where);
    if (corner < 0) throw CompileError(where + ": \"corner\" must not be negative");

    SvgComposer out({size[0], size[1]}, corner);
    placeLayers(out, def["layers"], where);
    return {{size[0], size[1]}, out.text()};
}

PackageFiles PictureCompiler::compile() {
    load();
    // Every group on its own first, so that a fault in one is found even when no picture uses it.
    for (const auto& [group, layers] : _groups.items()) {
        // The scratch document is thrown away, so its size is irrelevant; the call matters only
        // for the errors it raises.
        SvgComposer scratch({1, 1}, 0);
        // The list starts with the group itself, as if a layer had used it, so a direct self-use
        // is caught at once. Assigning also drops the previous group's name.
        _placing = {group};
        placeLayers(scratch, layers, "group " + group);
    }
    // Without this the last group tried would still count as open, and a picture using it would be
    // told that the group contains itself.
    _placing.clear();

    // Everything is read and checked before anything is drawn, as drawing takes the time.
    std::map<std::string, Picture> pictures;
    // All pictures are composed before the loop below draws the first, so a fault in the last one
    // costs no drawing time.
    for (const auto& [name, def] : _pictures.items())
        pictures.emplace(name, compose(name, def));
    PackageFiles files;
    for (const auto& [name, picture] : pictures) {
        files[name] = PngEncoder::encode(
            Rasterizer::render(picture.document, picture.size, kPixelsPerUnit, "picture " + name));
    }
    return files;
}

} // namespace assetc
