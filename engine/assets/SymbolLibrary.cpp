/*
 * Keeps what one library has loaded and builds display objects from it. An atlas, big image paths
 * and symbol data go in first; the create methods then look a name up and build. Sprites and
 * button skins make each child through createChild and buildChild, which pick a library that has
 * the symbol and come back to the create methods through buildOwnChild, so nested symbols recurse.
 * Clips get buildChild as a callback and ask for children later. _data starts as, and falls back
 * to, one shared empty object, so lookups need no null check.
 */
#include "engine/assets/SymbolLibrary.h"

#include "engine/assets/AssetStore.h"
#include "engine/assets/FileBytes.h"
#include "engine/assets/Inflate.h"
#include "engine/core/EngineLog.h"
#include "engine/display/TextField.h"

#include <algorithm>
#include <filesystem>

namespace engine {

namespace {
// Text children are stored at their authored size and made at the content scale.
constexpr double kContentScale = 0.7;
// Deeper nesting than this comes from symbols that contain each other across libraries.
constexpr int kMaxNesting = 48;
// Pictures of the package are drawn at 2 pixels per canvas unit.
constexpr double kPackageScale = 2;
// A damaged file can have thousands of problems; the first few say enough.
constexpr std::size_t kLoggedProblems = 8;

// Shared by all libraries on a thread, so a chain of symbols that passes from one library to
// another is counted as one chain.
thread_local int tNesting = 0;

// Counts one level for as long as its scope lives, so each way out of buildChild, an exception
// too, takes the level off again. A copy would take off a level it had never added, hence no
// copying.
struct Nesting {
    Nesting() { ++tNesting; }
    ~Nesting() { --tNesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

// Built on the first call and the same pointer from then on; isComplete() relies on that when it
// compares addresses.
const std::shared_ptr<const SymbolData>& noSymbols() {
    static const std::shared_ptr<const SymbolData> none = [] {
        std::string error;
        std::vector<std::string> problems;
        return std::make_shared<const SymbolData>(*SymbolData::parse("{}", error, problems));
    }();
    return none;
}
} // namespace

// A frame rate of zero, below zero or NaN fails the comparison and becomes 60.
SymbolLibrary::SymbolLibrary(std::string name, double frameRate)
    : _name(std::move(name)), _frameRate(frameRate > 0 ? frameRate : 60), _data(noSymbols()) {}

// Returns a library even when parts of it could not be loaded; isComplete() tells whether the
// atlas page and the symbol data are there.
std::shared_ptr<SymbolLibrary> SymbolLibrary::loadFolder(const std::string& root, const std::string& name,
                                                         double frameRate) {
    auto lib = create(name, frameRate);
    const std::string dir = root + "/" + name + "/";
    lib->setAtlas(TextureAtlas::fromFiles(dir + name + ".xml", dir + name + ".png"));
    lib->loadSymbolData(dir + name + ".bytes");
    // With an error code, a missing big_images folder gives an empty loop instead of an exception.
    std::error_code ec;
    std::vector<std::string> big;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "big_images", ec)) {
        if (entry.path().extension() == ".png") big.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes the order of registration the same on each
    // run.
    std::sort(big.begin(), big.end());
    for (const auto& path : big)
        lib->addBigImage(path);
    return lib;
}

SymbolLibrary::ParsedSymbols SymbolLibrary::readSymbolData(const std::string& path) {
    ParsedSymbols parsed;
    auto bytes = readFileBytes(path, parsed.error);
    if (!bytes) {
        parsed.failure = ParsedSymbols::Failure::Read;
        return parsed;
    }
    return parseSymbolData(*bytes);
}

// Each stage that can fail sets its own Failure and returns early. `data` is filled only after the
// last stage, so here a failure of None goes with a non-null pointer.
SymbolLibrary::ParsedSymbols SymbolLibrary::parseSymbolData(std::string_view compressed) {
    ParsedSymbols parsed;
    auto json = inflateZlib(compressed, kMaxInflatedSize, parsed.error);
    if (!json) {
        parsed.failure = ParsedSymbols::Failure::Damaged;
        return parsed;
    }
    // Left-out parts are no failure: the data still comes back, with `problems` filled.
    auto data = SymbolData::parse(*json, parsed.error, parsed.problems);
    if (!data) {
        parsed.failure = ParsedSymbols::Failure::NotJson;
        return parsed;
    }
    parsed.data = std::make_shared<const SymbolData>(std::move(*data));
    return parsed;
}

bool SymbolLibrary::loadSymbolData(const std::string& path) { return useSymbolData(readSymbolData(path), path); }

bool SymbolLibrary::setSymbolData(std::string_view compressed, const std::string& path) {
    return useSymbolData(parseSymbolData(compressed), path);
}

// False has two meanings: the data failed and the library has no symbols, or the data was taken
// but some parts were left out. Only the log and symbolData() tell them apart.
bool SymbolLibrary::useSymbolData(ParsedSymbols parsed, const std::string& path) {
    // The old data goes first, so each failure case can simply return and no symbols of an earlier
    // load remain.
    _data = noSymbols();
    switch (parsed.failure) {
    case ParsedSymbols::Failure::Read:
        engineLog("library " + _name + ": cannot read symbol data " + path + ": " + parsed.error + "; no symbols");
        return false;
    case ParsedSymbols::Failure::Damaged:
        engineLog("library " + _name + ": symbol data " + path + " is damaged (" + parsed.error + "); no symbols");
        return false;
    case ParsedSymbols::Failure::NotJson:
        engineLog("library " + _name + ": symbol data " + path + " is not readable JSON (" + parsed.error +
                  "); no symbols");
        return false;
    case ParsedSymbols::Failure::None:
        break;
    }
    const auto& problems = parsed.problems;
    for (std::size_t i = 0; i < problems.size() && i < kLoggedProblems; ++i)
        engineLog("library " + _name + ": " + path + ": " + problems[i]);
    // With 11 problems, 8 are logged one by one and this line reports 3 more; with exactly 8 it is
    // not written.
    if (problems.size() > kLoggedProblems)
        engineLog("library " + _name + ": " + path + ": " +
                  std::to_string(problems.size() - kLoggedProblems) + " more problems");
    _data = std::move(parsed.data);
    return problems.empty();
}

// "big_images/img_sky.png" is registered as "img_sky". Registering a name again replaces its path
// and drops the cached texture, so the next textureFor() loads the new file.
void SymbolLibrary::addBigImage(const std::string& path) {
    std::string stem = std::filesystem::path(path).stem().string();
    if (stem.empty()) return;
    _bigImagePaths[stem] = path;
    _bigImages.erase(stem);
}

// A big image counts as soon as its path is registered; nothing is decoded here, so true does not
// prove that the file can be read.
bool SymbolLibrary::hasTexture(std::string_view name) const {
    return (_atlas && _atlas->has(name)) || _bigImagePaths.find(name) != _bigImagePaths.end();
}

// Compares pointers, not content: a file that parsed to an empty table still counts as loaded.
bool SymbolLibrary::isComplete() const { return _data != noSymbols() && _atlas && _atlas->page(); }

bool SymbolLibrary::has(std::string_view kind, std::string_view name) const {
    if (kind == "img" && hasTexture(name)) return true;
    return _data->has(kind, name);
}

// For "img" the names come from three places: the pivots, the atlas and the big images. Sorting
// must come before std::unique, which removes only neighbouring duplicates, so a name with both a
// pivot and an atlas region is listed once.
std::vector<std::string> SymbolLibrary::symbolNames(std::string_view kind) const {
    std::vector<std::string> names = _data->names(kind);
    if (kind == "img") {
        if (_atlas) {
            for (const auto& n : _atlas->names()) {
                if (n.starts_with("img_")) names.push_back(n);
            }
        }
        for (const auto& [n, path] : _bigImagePaths)
            names.push_back(n);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    }
    return names;
}

// The atlas wins over a big image of the same name. A cached entry may be null and is returned as
// it is, without another try.
TexturePtr SymbolLibrary::textureFor(std::string_view name) {
    if (_atlas) {
        if (auto t = _atlas->texture(name)) return t;
    }
    if (auto it = _bigImages.find(name); it != _bigImages.end()) return it->second;
    auto path = _bigImagePaths.find(name);
    if (path == _bigImagePaths.end()) return nullptr;
    // Decoded on first use and kept, failures too (the loader logged the path).
    double scale = _atlas && !_atlas->empty() ? _atlas->scale() : kPackageScale;
    // The loader decodes it while the frames go on; a screen is revealed once it is there.
    TexturePtr t = Texture::fromFileInBackground(path->second, scale);
    _bigImages.emplace(std::string(name), t);
    return t;
}

// Keys start with the kind and a newline, so one name missing both as a sprite and as a clip gives
// two lines. The set survives release(), so a name already reported stays quiet after a reload.
void SymbolLibrary::logOnce(const std::string& key, const std::string& line) {
    if (_logged.insert(key).second) engineLog("library " + _name + ": " + line);
}

// Children are added in record order. A record whose child cannot be made is skipped, so a child's
// index may be lower than its record's.
SpritePtr SymbolLibrary::spriteFrom(const std::vector<ChildRecord>& records) {
    auto sprite = Sprite::create();
    for (const ChildRecord& r : records) {
        if (auto child = createChild(r)) sprite->addChild(std::move(child));
    }
    return sprite;
}

// Null only when the sprite itself is unknown; missing children just leave a sprite with fewer of
// them.
SpritePtr SymbolLibrary::createSprite(const std::string& name) {
    const auto* records = _data->sprite(name);
    if (!records) {
        logOnce("spr\n" + name, "no sprite " + name);
        return nullptr;
    }
    auto keep = _data; // the records stay valid even if building releases the library
    return spriteFrom(*records);
}

std::shared_ptr<MovieClip> SymbolLibrary::createMovieClip(const std::string& name) {
    auto clip = _data->clip(name);
    if (!clip) {
        logOnce("mc\n" + name, "no clip " + name);
        return nullptr;
    }
    // The clip may outlive the library: it asks for objects only while the library lives.
    std::weak_ptr<SymbolLibrary> weak = weak_from_this();
    // The clip shares ownership of its ClipData, so its frames stay valid after the library is
    // released. Locking the weak pointer keeps the library alive for the length of one call; once
    // it is gone, the clip gets null for each child it asks for.
    return MovieClip::create(std::move(clip), _frameRate, [weak](const ChildRecord& r) -> DisplayObjectPtr {
        auto lib = weak.lock();
        return lib ? lib->buildChild(r) : nullptr;
    });
}

// The texture is required and the pivot optional. Only this library is searched; the fallback to
// other libraries is in buildChild.
std::shared_ptr<Image> SymbolLibrary::createImage(const std::string& name) {
    TexturePtr texture = textureFor(name);
    if (!texture) {
        logOnce("img\n" + name, "no image " + name);
        return nullptr;
    }
    auto image = Image::create(std::move(texture));
    if (const Point* pivot = _data->imagePivot(name)) image->setPivot(pivot->x, pivot->y);
    return image;
}

ButtonPtr SymbolLibrary::createButton(const std::string& name) {
    const auto* skins = _data->button(name);
    if (!skins) {
        logOnce("btn\n" + name, "no button " + name);
        return nullptr;
    }
    auto keep = _data; // as for sprites
    SpritePtr up = spriteFrom(skins->up);
    // A button without down records gets a null down skin, not an empty sprite.
    SpritePtr down = skins->down.empty() ? nullptr : spriteFrom(skins->down);
    return Button::create(std::move(up), std::move(down));
}

// Needs both a grid and a texture. Both misses share one log key, so only the first reason found
// for a name is written.
std::shared_ptr<Scale9Image> SymbolLibrary::createScale9(const std::string& name) {
    const Rectangle* grid = _data->scale9Grid(name);
    TexturePtr texture = grid ? textureFor(name) : nullptr;
    if (!texture) {
        logOnce("s9\n" + name, grid ? "no texture for scale-9 image " + name : "no scale-9 image " + name);
        return nullptr;
    }
    return Scale9Image::create(std::move(texture), *grid);
}

// The prefix only selects the method; the whole name, prefix included, is the key for the lookup.
DisplayObjectPtr SymbolLibrary::create(const std::string& name) {
    if (name.starts_with("spr_")) return createSprite(name);
    if (name.starts_with("mc_")) return createMovieClip(name);
    if (name.starts_with("img_")) return createImage(name);
    if (name.starts_with("btn_")) return createButton(name);
    if (name.starts_with("s9_")) return createScale9(name);
    logOnce("?\n" + name, "no symbol kind for the name " + name);
    return nullptr;
}

// Lets buildChild ask quietly, before building, whether this library can serve the record. Scale-9
// needs grid and texture together, so a library with the grid alone gives way to one that has
// both.
bool SymbolLibrary::hasRecordSymbol(const ChildRecord& r) const {
    switch (r.kind) {
    case ChildRecord::Kind::Image:
        return has("img", r.symbol);
    case ChildRecord::Kind::Sprite:
        return _data->has("spr", r.symbol);
    case ChildRecord::Kind::Clip:
        return _data->has("mc", r.symbol);
    case ChildRecord::Kind::Button:
        return _data->has("btn", r.symbol);
    case ChildRecord::Kind::Scale9:
        return _data->has("s9", r.symbol) && hasTexture(r.symbol);
    case ChildRecord::Kind::ShapeImage:
        return hasTexture(r.symbol);
    default:
        return true; // text, components and particles need nothing from a library
    }
}

// Looks for the record's symbol in this library only. When another library called it, the children
// of the new object are searched for from this library first, not from the caller.
DisplayObjectPtr SymbolLibrary::buildOwnChild(const ChildRecord& r) {
    switch (r.kind) {
    case ChildRecord::Kind::Image:
        return createImage(r.symbol);
    case ChildRecord::Kind::Sprite:
        return createSprite(r.symbol);
    case ChildRecord::Kind::Clip:
        return createMovieClip(r.symbol);
    case ChildRecord::Kind::Button:
        return createButton(r.symbol);
    case ChildRecord::Kind::Scale9:
        return createScale9(r.symbol);
    // Unlike createImage, this sets no pivot and logs nothing when the texture is missing.
    case ChildRecord::Kind::ShapeImage: {
        TexturePtr texture = textureFor(r.symbol);
        return texture ? Image::create(std::move(texture)) : nullptr;
    }
    // Box and font size are scaled together: a 200 by 50 field at size 30 becomes 140 by 35 at
    // size 21. An empty font or alignment keeps the default of TextFormat.
    case ChildRecord::Kind::Text: {
        TextFormat format;
        if (!r.font.empty()) format.font = r.font;
        format.size = r.fontSize * kContentScale;
        format.color = r.color;
        format.bold = r.bold;
        format.italic = r.italic;
        if (!r.align.empty()) format.hAlign = r.align;
        return TextField::create(r.width * kContentScale, r.height * kContentScale, r.text,
                                 std::move(format));
    }
    // A sprite instead of null lets createChild still apply the record, so the child keeps its
    // place in the parent.
    case ChildRecord::Kind::Component:
    case ChildRecord::Kind::Particle:
        logOnce(std::string(ChildRecord::kindKey(r.kind)) + "\n" + r.symbol,
                std::string(ChildRecord::kindKey(r.kind)) + " child " + r.symbol +
                    " is not supported; an empty sprite stands in");
        return Sprite::create();
    }
    return nullptr;
}

DisplayObjectPtr SymbolLibrary::buildChild(const ChildRecord& r) {
    // Tested before the level is added: the 48th nested call sees 47 and builds, the 49th sees 48
    // and is refused. This is what ends a cycle that runs through several libraries.
    if (tNesting >= kMaxNesting) {
        logOnce("deep\n" + r.symbol, "symbols nest too deep at " + r.symbol + ", left out");
        return nullptr;
    }
    Nesting nesting;
    // Keeps this library alive while it builds, whatever a listener does meanwhile.
    auto keep = weak_from_this().lock();
    if (hasRecordSymbol(r)) return buildOwnChild(r);
    if (_store) {
        for (const auto& lib : _store->libraries()) {
            // The first library that has the symbol decides the result, even if its build then
            // returns null.
            if (lib.get() != this && lib->hasRecordSymbol(r)) return lib->buildOwnChild(r);
        }
    }
    logOnce(std::string("missing\n") + ChildRecord::kindKey(r.kind) + r.symbol,
            std::string(ChildRecord::kindKey(r.kind)) + " child " + r.symbol + " is in no library, left out");
    return nullptr;
}

DisplayObjectPtr SymbolLibrary::createChild(const ChildRecord& record) {
    DisplayObjectPtr child = buildChild(record);
    if (child) record.applyTo(*child);
    return child;
}

// A count of 1 is the reference held by the map or by the texture itself. An image showing the
// picture raises the texture's count to 2; a region cut from it raises the page's count, and
// either keeps the entry. Paths stay registered, so textureFor() can load a forgotten picture
// again.
std::size_t SymbolLibrary::releaseUnusedBigImages() {
    // Objects may hold a region of the picture rather than the picture: its page tells.
    return std::erase_if(_bigImages, [](const auto& entry) {
        const TexturePtr& t = entry.second;
        return t && t.use_count() == 1 && t->page().use_count() == 1;
    });
}

// Big image paths go too, so they must be registered again before reuse. The name, frame rate,
// store and logged keys stay.
void SymbolLibrary::release() {
    _atlas.reset();
    _bigImages.clear();
    _bigImagePaths.clear();
    _data = noSymbols();
}

} // namespace engine
