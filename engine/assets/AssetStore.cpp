#include "engine/assets/AssetStore.h"

#include "engine/assets/FileBytes.h"
#include "engine/audio/Sound.h"
#include "engine/core/EngineLog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>

namespace engine {

namespace {
namespace fs = std::filesystem;

std::string fileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".png" for "a/b.PNG"; "" without an extension.
std::string extensionOf(const std::string& path) {
    std::string name = fileName(path);
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string withExtension(const std::string& path, const std::string& ext) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool inBigImages(const std::string& path) {
    return path.starts_with("big_images/") || path.find("/big_images/") != std::string::npos;
}
} // namespace

AssetStore::AssetStore(std::string root, double textureScale)
    : _root(std::move(root)), _textureScale(textureScale > 0 ? textureScale : 2) {
    while (_root.size() > 1 && _root.back() == '/')
        _root.pop_back();
}

AssetStore::~AssetStore() {
    // Libraries held elsewhere must not look into a store that is gone.
    for (auto& lib : _libraries)
        lib->setStore(nullptr);
}

std::string AssetStore::bareName(const std::string& path) {
    std::string name = fileName(path);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string AssetStore::resolve(const std::string& path) const {
    if (isFile(full(path))) return path;
    const std::string ext = extensionOf(path);
    const char* shipped = ext == ".mp3" ? ".ogg" : ext == ".atf" ? ".png" : nullptr;
    if (shipped) {
        std::string other = withExtension(path, shipped);
        if (isFile(full(other))) return other;
    }
    return path;
}

bool AssetStore::exists(const std::string& path) const { return isFile(full(resolve(path))); }

void AssetStore::enqueueLibrary(const std::string& name, std::vector<std::string> files, double frameRate) {
    Entry e;
    e.isLibrary = true;
    e.library = name;
    e.frameRate = frameRate;
    std::vector<std::string> others;
    for (auto& f : files) {
        const std::string ext = extensionOf(f);
        const bool own = bareName(f) == name;
        if (inBigImages(f) && (ext == ".png" || ext == ".atf"))
            e.bigImages.push_back(f);
        else if (own && ext == ".xml" && e.xmlFile.empty())
            e.xmlFile = f;
        else if (own && (ext == ".png" || ext == ".atf") && e.pageFile.empty())
            e.pageFile = f;
        else if (own && ext == ".bytes" && e.dataFile.empty())
            e.dataFile = f;
        else
            others.push_back(f);
    }
    // The description first: the page is cut by it.
    for (const std::string* f : {&e.xmlFile, &e.pageFile, &e.dataFile}) {
        if (!f->empty()) e.files.push_back(*f);
    }
    e.files.insert(e.files.end(), others.begin(), others.end());
    if (e.xmlFile.empty() || e.dataFile.empty())
        engineLog("asset store: library " + name + " is listed without its atlas description or symbol data");
    _queue.push_back(std::move(e));
    _queueEndsWithLoose = false;
}

void AssetStore::enqueue(std::vector<std::string> files) {
    if (files.empty()) return;
    if (!_queueEndsWithLoose || _queue.empty()) {
        _queue.emplace_back();
        _queueEndsWithLoose = true;
    }
    auto& target = _queue.back().files;
    target.insert(target.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
}

void AssetStore::loadQueue(Progress progress) {
    auto load = std::make_unique<Load>();
    load->entries.assign(std::make_move_iterator(_queue.begin()), std::make_move_iterator(_queue.end()));
    load->progress = std::move(progress);
    _queue.clear();
    _queueEndsWithLoose = false;
    _loads.push_back(std::move(load));
}

void AssetStore::advance() {
    if (_loads.empty()) return;
    Load& load = *_loads.back();
    const std::size_t n = load.entries.size();
    if (load.current < n) {
        Entry& e = load.entries[load.current];
        if (e.done < e.files.size()) {
            const std::string& file = e.files[e.done];
            if (e.isLibrary)
                loadLibraryFile(e, file);
            else
                loadLooseFile(file);
            ++e.done;
        }
        // An entry with no files takes one step too, so every entry moves the bar.
        if (e.done >= e.files.size()) {
            if (e.isLibrary) finishLibrary(e);
            ++load.current;
        }
    }
    // The callback may start another load (it then goes first): finish with this one before.
    if (load.current >= n) {
        Progress progress = std::move(load.progress);
        _loads.pop_back();
        if (progress) progress(1.0);
        dispatchEventWith(EventType::Complete);
        return;
    }
    const Entry& e = load.entries[load.current];
    double own = e.files.empty() ? 0 : static_cast<double>(e.done) / static_cast<double>(e.files.size());
    const double ratio = (static_cast<double>(load.current) + own) / static_cast<double>(n);
    Progress progress = load.progress;
    if (progress) progress(ratio);
}

void AssetStore::loadLibraryFile(Entry& e, const std::string& file) {
    if (!e.lib) {
        e.lib = SymbolLibrary::create(e.library, e.frameRate);
        e.atlas = std::make_shared<TextureAtlas>();
    }
    const std::string path = full(resolve(file));
    if (file != e.xmlFile && file != e.pageFile && file != e.dataFile) return loadLooseFile(file);
    if (!isFile(path)) {
        engineLog("asset store: library " + e.library + ": missing file " + full(file));
        return;
    }
    if (file == e.xmlFile) {
        std::string error;
        if (auto xml = readFileBytes(path, error)) {
            e.atlas->parseXml(*xml, path);
            e.atlasPath = path;
        } else {
            engineLog("asset store: cannot read " + path + ": " + error);
        }
    } else if (file == e.pageFile) {
        // Texture::fromFile logs a page it cannot decode.
        e.atlas->setPage(Texture::fromFile(path, e.atlas->scale()), path);
    } else {
        e.lib->loadSymbolData(path);
    }
}

void AssetStore::finishLibrary(Entry& e) {
    if (!e.lib) {
        e.lib = SymbolLibrary::create(e.library, e.frameRate);
        e.atlas = std::make_shared<TextureAtlas>();
    }
    e.lib->setAtlas(e.atlas);
    for (const auto& f : e.bigImages) {
        const std::string path = full(resolve(f));
        if (isFile(path))
            e.lib->addBigImage(path);
        else
            engineLog("asset store: library " + e.library + ": missing file " + full(f));
    }
    // Big pictures the list did not name still belong to the library (the compiler may split a
    // wide drawing into parts); they are decoded on first use like the others.
    std::set<std::string> listed;
    for (const auto& f : e.bigImages)
        listed.insert(bareName(f));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(full(e.library + "/big_images"), ec)) {
        const auto& file = entry.path();
        if (file.extension() != ".png" || !file.filename().string().starts_with("img_")) continue;
        if (!listed.count(file.stem().string())) e.lib->addBigImage(file.string());
    }
    // A library loaded again replaces the old one, in the old one's place.
    auto it = std::find_if(_libraries.begin(), _libraries.end(),
                           [&](const SymbolLibraryPtr& l) { return l->name() == e.library; });
    e.lib->setStore(this);
    if (it != _libraries.end()) {
        (*it)->release();
        (*it)->setStore(nullptr);
        *it = e.lib;
    } else {
        _libraries.push_back(e.lib);
    }
}

void AssetStore::loadLooseFile(const std::string& file) {
    const std::string resolved = resolve(file);
    const std::string path = full(resolved);
    if (!isFile(path)) {
        engineLog("asset store: missing file " + full(file));
        return;
    }
    const std::string ext = extensionOf(resolved);
    const std::string name = bareName(file);
    std::string error;
    if (ext == ".xml") {
        auto bytes = readFileBytes(path, error);
        auto doc = std::make_shared<pugi::xml_document>();
        pugi::xml_parse_result parsed;
        if (bytes) parsed = doc->load_buffer(bytes->data(), bytes->size());
        if (!bytes)
            engineLog("asset store: cannot read " + path + ": " + error);
        else if (!parsed)
            engineLog("asset store: " + path + " is not valid XML (" + parsed.description() + ")");
        else
            _xml[name] = std::move(doc);
    } else if (ext == ".json") {
        auto bytes = readFileBytes(path, error);
        if (!bytes) {
            engineLog("asset store: cannot read " + path + ": " + error);
            return;
        }
        try {
            _json[name] = std::make_shared<const nlohmann::json>(nlohmann::json::parse(*bytes));
        } catch (const nlohmann::json::exception& e) {
            engineLog("asset store: " + path + " is not valid JSON (" + e.what() + ")");
        }
    } else if (ext == ".ogg" || ext == ".wav" || ext == ".mp3") {
        // Sound::fromFile logs a sound it cannot decode.
        if (auto s = Sound::fromFile(path)) _sounds[name] = std::move(s);
    } else if (ext == ".png") {
        if (auto t = Texture::fromFile(path, _textureScale)) _textures[name] = std::move(t);
    } else {
        engineLog("asset store: " + path + " is of no kind the store loads, skipped");
    }
}

SymbolLibraryPtr AssetStore::library(const std::string& name) const {
    for (const auto& lib : _libraries) {
        if (lib->name() == name) return lib;
    }
    return nullptr;
}

void AssetStore::removeLibrary(const std::string& name) {
    auto it = std::find_if(_libraries.begin(), _libraries.end(),
                           [&](const SymbolLibraryPtr& l) { return l->name() == name; });
    if (it == _libraries.end()) return;
    SymbolLibraryPtr lib = *it;
    _libraries.erase(it);
    lib->release();
    lib->setStore(nullptr);
}

namespace {
template <class Map> typename Map::mapped_type find(const Map& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}
} // namespace

std::shared_ptr<pugi::xml_document> AssetStore::xml(const std::string& name) const {
    return find(_xml, name);
}
std::shared_ptr<const nlohmann::json> AssetStore::json(const std::string& name) const {
    return find(_json, name);
}
std::shared_ptr<Sound> AssetStore::sound(const std::string& name) const { return find(_sounds, name); }
TexturePtr AssetStore::texture(const std::string& name) const { return find(_textures, name); }

void AssetStore::remove(const std::string& name) {
    _xml.erase(name);
    _json.erase(name);
    _sounds.erase(name);
    _textures.erase(name);
}

void AssetStore::notifyTexturesRestored() { dispatchEventWith(EventType::TexturesRestored); }

} // namespace engine
