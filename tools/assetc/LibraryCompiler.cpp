/*
 * Turns a library's sources into the in-memory map of files that make up its package. compile()
 * loads the merged symbols, records the kind and size of each in one table, then compiles sprites,
 * buttons and clips against that table, so a child may name a symbol compiled later. The
 * containers found inside each one are gathered on the way and checked for cycles before
 * rasterizing starts. Sizes, pivots and grids stay in authored units until they are written to the
 * symbol data, where pivots and grids are multiplied by kContentScale.
 */
#include "tools/assetc/LibraryCompiler.h"

#include "tools/assetc/AtlasDescription.h"
#include "tools/assetc/AtlasPacker.h"
#include "tools/assetc/ChildCompiler.h"
#include "tools/assetc/ClipCompiler.h"
#include "tools/assetc/CompileError.h"
#include "tools/assetc/PngEncoder.h"
#include "tools/assetc/SourceCheck.h"
#include "tools/assetc/Units.h"
#include "tools/assetc/ZlibCodec.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <set>

namespace assetc {

namespace fs = std::filesystem;

namespace {

// Tables a library folder may hold besides its art; they are copied into the package.
constexpr const char* kCopiedFiles[] = {"sound.xml", "tips.xml"};

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Binary mode keeps the bytes as they are on platforms that translate line ends. An empty file
// gives an empty vector, not an error.
std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CompileError("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The containers a child record (index 0 its symbol, index 1 its kind) makes the runtime build.
void collectContained(const nlohmann::json& record, std::set<std::string>& out) {
    // Only these three kinds are built from child lists, so only they can close a cycle. The set
    // keeps one entry for a symbol placed several times.
    const std::string kind = record[1].get<std::string>();
    if (kind == "spr" || kind == "btn" || kind == "mc") out.insert(record[0].get<std::string>());
}

// A sprite, button or clip that contains itself, however deeply, would never finish being made.
void checkCycles(const std::map<std::string, std::set<std::string>>& contains) {
    // A depth-first walk with three states: no mark means not seen yet, Open means on the current
    // path, Done means fully explored. Meeting an Open name is a cycle; meeting a Done one is just
    // a symbol shared by two containers.
    enum class Mark { Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    // The lambda is handed itself as `self`, because a lambda declared with auto cannot name
    // itself in its own body.
    const auto visit = [&](const auto& self, const std::string& name) -> void {
        if (auto it = marks.find(name); it != marks.end()) {
            if (it->second == Mark::Done) return;
            std::string chain;
            // The chain starts at the first occurrence of the name, leaving out what merely led to
            // the loop. With the path spr_main, spr_a, spr_b and spr_b holding spr_a, the message
            // reads "spr_a contains itself (spr_a → spr_b → spr_a)".
            bool inCycle = false;
            for (const std::string& p : path) {
                inCycle = inCycle || p == name;
                if (inCycle) chain += p + " → ";
            }
            throw CompileError(name + " contains itself (" + chain + name + ")");
        }
        marks[name] = Mark::Open;
        path.push_back(name);
        // A container with an empty child list never gets an entry in the map, so a missing name
        // is treated as a leaf.
        if (auto it = contains.find(name); it != contains.end()) {
            for (const std::string& child : it->second)
                self(self, child);
        }
        path.pop_back();
        marks[name] = Mark::Done;
    };
    for (const auto& [name, unused] : contains)
        visit(visit, name);
}

} // namespace

// The later members read _options, not the parameter, which has been moved from by then. This
// relies on _options being declared first in the class.
LibraryCompiler::LibraryCompiler(CompileOptions options)
    : _options(std::move(options)), _name(LibrarySource::nameOf(_options.sourceDir)),
      _icons(_options.iconDir) {}

std::string LibraryCompiler::readSvg(const fs::path& file, const std::string& shown, const std::string& where,
                                     const char* kind) const {
    // Tested before reading so that a missing file, or a folder in its place, is reported with the
    // owning symbol and the path as authored; readBytes() knows only the resolved path.
    if (!fs::is_regular_file(file)) {
        throw CompileError(where + ": no " + kind + " " + shown + " (" + file.string() + ")");
    }
    const std::vector<std::uint8_t> bytes = readBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Resolves one part definition to its SVG text, size and pivot without drawing it. The size comes
// from "size" if given, then from the icon default, then from the SVG itself.
LibraryCompiler::Part LibraryCompiler::readPart(const std::string& name, const SymbolSource& source) {
    const std::string where = "part " + name;
    const nlohmann::json& def = source.definition;
    SourceCheck::keys(def, {"svg", "kit", "icon", "size", "pivot", "big"}, where);
    // Counting catches both faults with one test: no origin gives 0, and "svg" together with
    // "icon" gives 2.
    const int origins = static_cast<int>(def.contains("svg")) + static_cast<int>(def.contains("kit")) +
                        static_cast<int>(def.contains("icon"));
    if (origins != 1) throw CompileError(where + ": give exactly one of \"svg\", \"kit\" and \"icon\"");

    Part part;
    part.name = name;
    std::string shown;
    if (def.contains("svg")) {
        shown = SourceCheck::string(def, "svg", "", where);
        // baseDir is the folder of the document that defined the part, so a part from a kit group
        // finds its art in that group, while a "kit" path starts at the kit folder whoever defines
        // it.
        part.svg = readSvg(source.baseDir / shown, shown, where, "file");
    } else if (def.contains("kit")) {
        shown = SourceCheck::string(def, "kit", "", where);
        part.svg = readSvg(_options.kitDir / shown, shown, where, "kit file");
    } else {
        shown = SourceCheck::string(def, "icon", "", where);
        part.svg = _icons.svg(shown);
    }

    // -1 can never be a valid length, so it marks a missing "size". One value that differs is
    // enough to take the pair, and [-1, 20] then fails the positive check below.
    constexpr double kUnset = -1;
    const auto size = SourceCheck::numbers<2>(def, "size", {kUnset, kUnset}, where);
    if (size[0] != kUnset || size[1] != kUnset) {
        part.size = {size[0], size[1]};
    } else if (def.contains("icon")) {
        part.size = {64, 64}; // icons are drawn on a 64-unit square unless told otherwise
    } else if (auto intrinsic = Rasterizer::intrinsicSize(part.svg, where)) {
        part.size = *intrinsic;
    } else {
        throw CompileError(where + ": " + shown +
                           " gives no size: give the svg a width and height, or set \"size\"");
    }
    // Written as a negated "greater than" so that a NaN, which fails every comparison, is rejected
    // too.
    if (!(part.size.width > 0 && part.size.height > 0))
        throw CompileError(where + ": the size must be positive");
    // The limit applies to each side in pixels, not units. Testing it here reports the fault while
    // sources are still being read, before any picture is drawn.
    if (Rasterizer::pixelsFor(part.size.width) > kMaxPicturePixels ||
        Rasterizer::pixelsFor(part.size.height) > kMaxPicturePixels) {
        throw CompileError(where + ": " + std::to_string(part.size.width) + " × " +
                           std::to_string(part.size.height) + " units is too large to draw");
    }
    const auto pivot = SourceCheck::numbers<2>(def, "pivot", {0, 0}, where);
    part.pivotX = pivot[0];
    part.pivotY = pivot[1];
    part.big = SourceCheck::boolean(def, "big", false, where);
    return part;
}

PackageFiles LibraryCompiler::compile() {
    // Kit groups are merged in by this call, so the code below treats imported symbols and the
    // library's own alike.
    const LibrarySource source = LibrarySource::load(_options.sourceDir, _options.kitDir);

    // Everything is read and checked first; drawing comes last, as it takes the time.
    std::map<std::string, SymbolInfo> infos;
    std::map<std::string, Part> parts;
    for (const std::string& name : source.names(SymbolKind::Part)) {
        Part part = readPart(name, *source.find(name));
        // The size is copied before the part is moved into the map on the next line. find() cannot
        // give null in these loops, as names() lists keys of the same map.
        infos[name] = {"img", part.size.width, part.size.height};
        parts.emplace(name, std::move(part));
    }

    nlohmann::json scale9 = nlohmann::json::object();
    std::map<std::string, std::string> scale9Parts;
    for (const std::string& name : source.names(SymbolKind::Scale9)) {
        const std::string where = "scale-9 " + name;
        const nlohmann::json& def = source.find(name)->definition;
        SourceCheck::keys(def, {"part", "grid"}, where);
        const std::string partName = SourceCheck::string(def, "part", "", where);
        // Parts are complete by now, and the map holds nothing else, so a scale-9 naming another
        // scale-9 is refused here as well.
        auto part = parts.find(partName);
        if (part == parts.end())
            throw CompileError(where + ": uses part " + partName + ", which does not exist");
        // A big part gets its own file and is never added to the packer, so an alias to it would
        // have no atlas region to share.
        if (part->second.big)
            throw CompileError(where + ": part " + partName + " is big; a scale-9 needs an atlas part");
        // NaN makes every comparison below false, so a missing "grid" ends in the same error as
        // one that lies outside the part.
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        const auto grid = SourceCheck::numbers<4>(def, "grid", {kNaN, kNaN, kNaN, kNaN}, where);
        const Extent size = part->second.size;
        // The small tolerance absorbs floating-point rounding: x 0.1 plus width 0.2 gives slightly
        // more than 0.3, yet must fit a part 0.3 units wide. A grid with no width or height is
        // refused.
        const bool inside = grid[0] >= 0 && grid[1] >= 0 && grid[2] > 0 && grid[3] > 0 &&
                            grid[0] + grid[2] <= size.width + 1e-9 && grid[1] + grid[3] <= size.height + 1e-9;
        if (!inside) {
            throw CompileError(where + ": \"grid\" [x, y, width, height] must lie inside the part's " +
                               std::to_string(size.width) + " × " + std::to_string(size.height) + " units");
        }
        scale9[name] = nlohmann::json::array();
        for (double v : grid)
            scale9[name].push_back(packageNumber(v * kContentScale));
        // Only the link is kept for now; it becomes an atlas alias once the parts have been added
        // to the packer.
        scale9Parts[name] = partName;
        infos[name] = {"s9", size.width, size.height};
    }
    // Containers are entered by kind alone, with no size given. All of them must be in before
    // ChildCompiler is made, so that a sprite can hold a button or clip whose own children are
    // compiled further down.
    for (const std::string& name : source.names(SymbolKind::Sprite))
        infos[name] = {"spr"};
    for (const std::string& name : source.names(SymbolKind::Button))
        infos[name] = {"btn"};
    for (const std::string& name : source.names(SymbolKind::Clip))
        infos[name] = {"mc"};

    const ChildCompiler children(infos);
    std::map<std::string, std::set<std::string>> contains;
    nlohmann::json sprites = nlohmann::json::object();
    for (const std::string& name : source.names(SymbolKind::Sprite)) {
        sprites[name] = children.compileList(source.find(name)->definition, "sprite " + name);
        for (const nlohmann::json& record : sprites[name])
            collectContained(record, contains[name]);
    }
    nlohmann::json buttons = nlohmann::json::object();
    for (const std::string& name : source.names(SymbolKind::Button)) {
        const std::string where = "button " + name;
        const nlohmann::json& def = source.find(name)->definition;
        SourceCheck::keys(def, {"up", "down"}, where);
        if (!def.contains("up")) throw CompileError(where + ": needs an \"up\" skin");
        // Both skins are written every time; a button without "down" gets an empty array there.
        nlohmann::json button = {{"up", children.compileList(def["up"], where + " up")},
                                 {"down", def.contains("down")
                                              ? children.compileList(def["down"], where + " down")
                                              : nlohmann::json::array()}};
        // Both skins count as contents, so a button that appears only in its own "down" skin is
        // still found as a cycle.
        for (const char* skin : {"up", "down"}) {
            for (const nlohmann::json& record : button[skin])
                collectContained(record, contains[name]);
        }
        buttons[name] = std::move(button);
    }
    const ClipCompiler clipCompiler(children);
    nlohmann::json clips = nlohmann::json::object();
    for (const std::string& name : source.names(SymbolKind::Clip)) {
        clips[name] = clipCompiler.compile(source.find(name)->definition, "clip " + name);
        // Each entry of a frame carries its child record at index 1, unlike sprites and buttons,
        // whose lists hold the records directly.
        for (const nlohmann::json& frame : clips[name]["frames"]) {
            for (const nlohmann::json& entry : frame)
                collectContained(entry[1], contains[name]);
        }
    }
    // This has to wait until all three kinds have added their contents, as a cycle can cross
    // kinds: a sprite holds a button whose skin holds the sprite.
    checkCycles(contains);

    PackageFiles files;
    AtlasPacker packer;
    nlohmann::json images = nlohmann::json::object();
    for (const auto& [name, part] : parts) {
        const Bitmap picture = Rasterizer::render(part.svg, part.size, "part " + name);
        // The pivot is recorded for big and atlas parts alike; only where the pixels go differs.
        images[name] = {packageNumber(part.pivotX * kContentScale),
                        packageNumber(part.pivotY * kContentScale)};
        if (part.big) {
            files["big_images/" + name + ".png"] = PngEncoder::encode(picture);
        } else {
            packer.add(name, picture);
        }
    }
    // Aliases come after every add and before pack(), so the part each one points at is already in
    // the packer.
    for (const auto& [name, partName] : scale9Parts)
        packer.addAlias(name, partName);
    const AtlasPacker::Page page = packer.pack();
    files[_name + ".png"] = PngEncoder::encode(page.pixels);
    // The description names the page by the same file name it is stored under; the two must change
    // together.
    files[_name + ".xml"] = bytesOf(AtlasDescription::write(_name + ".png", page.regions));

    // The table keys are the kind strings used in the symbol infos. The tables are moved from here
    // and must not be read afterwards.
    const nlohmann::json data = {{"img", std::move(images)},
                                 {"spr", std::move(sprites)},
                                 {"btn", std::move(buttons)},
                                 {"s9", std::move(scale9)},
                                 {"mc", std::move(clips)}};
    files[_name + ".bytes"] = ZlibCodec::compress(data.dump());

    // Both tables are optional: one that is absent is left out of the package without an error.
    for (const char* copied : kCopiedFiles) {
        const fs::path file = _options.sourceDir / copied;
        if (fs::is_regular_file(file)) files[copied] = readBytes(file);
    }
    return files;
}

// Undoes the last step of compile(): finds the .bytes entry, decompresses it and parses the JSON.
// `name` must be the library's name, since that forms the entry's key.
nlohmann::json LibraryCompiler::symbolData(const PackageFiles& files, const std::string& name) {
    auto it = files.find(name + ".bytes");
    if (it == files.end()) throw CompileError("no symbol data " + name + ".bytes");
    return nlohmann::json::parse(ZlibCodec::decompress(it->second));
}

} // namespace assetc
