/*
 * Loads a game's files in queued order while the frame loop keeps running. Queued entries become a
 * load; each step has the loader prepare a few files ahead, then takes the result of the next file
 * in order and installs it in a library or in a map by bare name. Jobs write only to their own
 * Prepared record, while the maps, libraries and log messages of the store are handled by the
 * thread that calls advance(). The newest load is the one served, and an older one resumes when it
 * ends. A failed file is logged at its turn and still counts as done, so a load gets to its end.
 */
#include "engine/assets/AssetStore.h"

#include "engine/assets/FileBytes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/core/Allocator.h"
#include "engine/core/EngineLog.h"
#include "engine/render/ImagePrefetch.h"

#include <algorithm>
#include <chrono>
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
    // A leading dot starts a name, not an extension: ".config" gives "".
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string withExtension(const std::string& path, const std::string& ext) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "v1.2/icon" with ".png" becomes
    // "v1.2/icon.png" and not "v1.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

bool isFile(const std::string& path) {
    // The error code keeps a path that cannot be examined from throwing; it just counts as no
    // file.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool inBigImages(const std::string& path) {
    return path.starts_with("big_images/") || path.find("/big_images/") != std::string::npos;
}
} // namespace

// What the job of one file made: which kind of file it was and its content, read and parsed
// or decoded. Nothing here is installed or logged yet.
struct AssetStore::Prepared {
    // Missing is the starting kind, so a record that prepare() leaves early already says what
    // happened.
    enum class Kind { Missing, Description, Page, SymbolData, Xml, Json, Sound, Picture, Unknown };
    Kind kind = Kind::Missing;
    std::string path; // the resolved file
    // Kept beside the parsed result so that the finishing step can tell an unreadable file (no
    // bytes) from an invalid one (bytes, but no document).
    std::optional<std::string> bytes;
    std::string error;
    PreparedPicture picture;
    // A picture the loader decodes in steps, moved into `picture` once its job is done.
    std::shared_ptr<PreparedPicture> arriving;
    SymbolLibrary::ParsedSymbols symbols;
    std::shared_ptr<pugi::xml_document> xml;
    pugi::xml_parse_result parsed;
    std::shared_ptr<const nlohmann::json> json;
    std::shared_ptr<Sound> sound;
};

// A scale of zero or less falls back to 2.
AssetStore::AssetStore(std::string root, double textureScale)
    : _root(std::move(root)), _textureScale(textureScale > 0 ? textureScale : 2) {
    // full() puts its own slash after the root, so trailing ones go; a root of "/" alone stays.
    while (_root.size() > 1 && _root.back() == '/')
        _root.pop_back();
}

AssetStore::~AssetStore() {
    // Jobs read only their own data, but a sound's reaches the audio system: none outlives us.
    for (auto& load : _loads) {
        for (auto& entry : load->entries) {
            for (auto& j : entry.jobs) {
                LoadWorker::shared().cancel(j.job);
                LoadWorker::shared().finish(j.job);
            }
        }
    }
    // Libraries held elsewhere must not look into a store that is gone.
    for (auto& lib : _libraries)
        lib->setStore(nullptr);
}

std::string AssetStore::bareName(const std::string& path) {
    std::string name = fileName(path);
    auto dot = name.find_last_of('.');
    // Only the last extension goes: "a/b.tar.gz" gives "b.tar", and ".config" keeps its whole
    // name.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The result stays relative to the root, so callers pass it through full(). The file as written
// wins, and the substitution goes one way: "x.mp3" may find "x.ogg", but "x.ogg" never looks for
// "x.mp3".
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

// Sorts the listed files into roles. For a library "Hero", "Hero/Hero.xml" takes the description
// slot, "Hero/big_images/img_1.png" goes to bigImages, and "Hero/ding.ogg" becomes a loose file.
// The first match takes a slot; a later one with another path is treated as loose. Big images stay
// out of `files`, so no job reads them and they do not count in the progress.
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
    // Loose files queued after a library must open a new entry, or they would join this one.
    _queueEndsWithLoose = false;
}

void AssetStore::enqueue(std::vector<std::string> files) {
    // An empty list must not open an entry, since each entry takes a share of the progress bar.
    if (files.empty()) return;
    if (!_queueEndsWithLoose || _queue.empty()) {
        _queue.emplace_back();
        _queueEndsWithLoose = true;
    }
    auto& target = _queue.back().files;
    target.insert(target.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
}

// An empty queue still makes a load. It has no entries, so its first step ends it, with progress
// 1.0 and the Complete event.
void AssetStore::loadQueue(Progress progress) {
    auto load = std::make_unique<Load>();
    load->entries.assign(std::make_move_iterator(_queue.begin()), std::make_move_iterator(_queue.end()));
    load->progress = std::move(progress);
    _queue.clear();
    _queueEndsWithLoose = false;
    _loads.push_back(std::move(load));
}

void AssetStore::advance() {
    if (_pacing == Pacing::OneFilePerFrame) {
        step(true);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(SliceMs);
    // The clock is read after a step, so each frame tries at least one file, and a slow one can
    // run past the slice. A file whose job is not done ends the loop at once.
    while (step(false) && std::chrono::steady_clock::now() < end) {
    }
}

// Runs on the calling thread: it settles the path and the kind, then leaves reading and decoding
// to a job. The job and the returned FileJob share the record, so it lives as long as either needs
// it. Nothing else may touch the record until the job is finished.
AssetStore::FileJob AssetStore::prepare(const Entry& e, const std::string& file) const {
    auto prepared = std::make_shared<Prepared>();
    Prepared& p = *prepared;
    const std::string resolved = resolve(file);
    p.path = full(resolved);
    // No job is made, but the record is returned so that the file is reported at its turn in the
    // queue.
    if (!isFile(p.path)) return {nullptr, prepared};
    const std::string ext = extensionOf(resolved);
    // Compares the name as listed, not as resolved: a page listed as "Hero.atf" is still the page
    // when "Hero.png" is what gets read.
    const bool own = e.isLibrary && (file == e.xmlFile || file == e.pageFile || file == e.dataFile);
    using Kind = Prepared::Kind;
    p.kind = own ? (file == e.xmlFile ? Kind::Description : file == e.pageFile ? Kind::Page : Kind::SymbolData)
             : ext == ".xml"                                 ? Kind::Xml
             : ext == ".json"                                ? Kind::Json
             : ext == ".ogg" || ext == ".wav" || ext == ".mp3" ? Kind::Sound
             : ext == ".png"                                 ? Kind::Picture
                                                             : Kind::Unknown;
    const bool deferred = RenderContext::deferredDecoding();
    if ((p.kind == Kind::Page || p.kind == Kind::Picture) && !deferred) {
        // Asked for ahead (an intro card names its level's pictures): that decode serves.
        PictureOnLoader reading = ImagePrefetch::claim(p.path);
        if (!reading.job) reading = PreparedPicture::readOnLoader(p.path);
        p.arriving = std::move(reading.picture);
        // This job fills `arriving` and not `picture`; step() moves it over once the job is done.
        return {std::move(reading.job), prepared};
    }
    // Sounds loaded before the audio system started get the headless backend, started here and
    // not on the loader.
    if (p.kind == Kind::Sound && !AudioSystem::started()) AudioSystem::start(true);
    // Captures the shared record and a flag by value, and not the store, so the job does not
    // depend on the store's members.
    auto work = [prepared, deferred] {
        Prepared& q = *prepared;
        switch (q.kind) {
        case Kind::Description:
        case Kind::Json:
            q.bytes = readFileBytes(q.path, q.error);
            if (q.bytes && q.kind == Kind::Json) {
                // The exception is caught inside the job and kept as text; a null `json` then
                // tells loadLooseFile() that parsing failed.
                try {
                    q.json = std::make_shared<const nlohmann::json>(nlohmann::json::parse(*q.bytes));
                } catch (const nlohmann::json::exception& ex) {
                    q.error = ex.what();
                }
            }
            break;
        case Kind::Xml:
            q.bytes = readFileBytes(q.path, q.error);
            if (q.bytes) {
                q.xml = std::make_shared<pugi::xml_document>();
                // load_buffer() parses a copy of its own, so the document does not depend on
                // `bytes` staying alive.
                q.parsed = q.xml->load_buffer(q.bytes->data(), q.bytes->size());
            }
            break;
        case Kind::SymbolData:
            q.symbols = SymbolLibrary::readSymbolData(q.path);
            break;
        case Kind::Page:
        case Kind::Picture:
            // Headless: the header only (decoded when first drawn).
            q.picture = PreparedPicture::read(q.path, deferred);
            break;
        case Kind::Sound:
            q.sound = Sound::read(q.path, q.error);
            break;
        case Kind::Missing:
        case Kind::Unknown:
            break;
        }
    };
    return {LoadWorker::shared().submit(std::move(work)), prepared};
}

// Fills a window of Lookahead files that starts at the next file to finish and may run into later
// entries. Files already prepared count too, which bounds how many results wait in memory. With 2
// files left in the current entry and 10 in the next, it covers those 2 and the first 6 of the
// next.
void AssetStore::prepareAhead(Load& load) {
    std::size_t ahead = 0;
    for (std::size_t i = load.current; i < load.entries.size() && ahead < Lookahead; ++i) {
        Entry& e = load.entries[i];
        // The size is the same each time, so jobs made in earlier steps stay in place.
        e.jobs.resize(e.files.size());
        for (std::size_t f = i == load.current ? e.done : 0; f < e.files.size() && ahead < Lookahead; ++f, ++ahead) {
            // prepare() gives a record even for a missing file, so a null record means "not asked
            // for yet". Testing the job instead would prepare a missing file again at every step.
            if (!e.jobs[f].prepared) e.jobs[f] = prepare(e, e.files[f]);
        }
    }
}

// Finishes at most one file of the newest load. With `wait` it sees the file's job through to its
// end; without it, a job still running makes it return false with nothing changed.
bool AssetStore::step(bool wait) {
    if (_loads.empty()) return false;
    Load& load = *_loads.back();
    const std::size_t n = load.entries.size();
    prepareAhead(load);
    if (load.current < n) {
        Entry& e = load.entries[load.current];
        if (e.done < e.files.size()) {
            FileJob& j = e.jobs[e.done];
            if (!wait) {
                // Not read yet: the next frame looks again (without a loader thread, the
                // frame's picture pump gives the loader its slice). A decoded picture is
                // installed at once and waits for the renderer in its upload queue, where the
                // pictures a screen draws overtake the ones nobody draws yet.
                if (j.job && !j.job->done()) return false;
            }
            // May be reached with a null job (a missing file) or, when waiting, with one that has
            // yet to finish. The record is read only after this call.
            LoadWorker::shared().finish(j.job);
            auto prepared = std::move(j.prepared);
            // Empties the slot, so the file's data goes when `prepared` leaves scope and does not
            // stay until the load ends.
            j = {};
            if (prepared->arriving) prepared->picture = std::move(*prepared->arriving);
            const std::string& file = e.files[e.done];
            if (e.isLibrary)
                loadLibraryFile(e, file, *prepared);
            else
                loadLooseFile(file, *prepared);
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
        // Destroys the load, so `load` must not be used below; the callback was moved out
        // beforehand for that reason.
        _loads.pop_back();
        // The load's file bytes, parsed documents and decoded pictures are gone by now.
        returnFreedMemory();
        if (progress) progress(1.0);
        dispatchEventWith(EventType::Complete);
        // Ends this frame's loading even when older loads remain; the next advance() goes on with
        // them.
        return false;
    }
    // `current` may have just moved on, in which case this is the next entry with nothing done.
    const Entry& e = load.entries[load.current];
    double own = e.files.empty() ? 0 : static_cast<double>(e.done) / static_cast<double>(e.files.size());
    // With 4 entries, the first finished and 1 of 2 files done in the second, this is (1 + 0.5) /
    // 4 = 0.375.
    const double ratio = (static_cast<double>(load.current) + own) / static_cast<double>(n);
    // A copy, because the load needs its callback again for the files still to come.
    Progress progress = load.progress;
    if (progress) progress(ratio);
    return true;
}

// Installs one file of a library entry. The library and its atlas are built up in the entry and
// reach the store's list only in finishLibrary(), so a lookup by name does not see a half-loaded
// library.
void AssetStore::loadLibraryFile(Entry& e, const std::string& file, Prepared& prepared) {
    if (!e.lib) {
        e.lib = SymbolLibrary::create(e.library, e.frameRate);
        e.atlas = std::make_shared<TextureAtlas>();
    }
    const std::string& path = prepared.path;
    if (file != e.xmlFile && file != e.pageFile && file != e.dataFile) return loadLooseFile(file, prepared);
    if (prepared.kind == Prepared::Kind::Missing) {
        engineLog("asset store: library " + e.library + ": missing file " + full(file));
        return;
    }
    if (file == e.xmlFile) {
        if (prepared.bytes) {
            // Comes before the page because enqueueLibrary() puts the description first; the page
            // branch reads the atlas's scale.
            e.atlas->parseXml(*prepared.bytes, path);
            e.atlasPath = path;
        } else {
            engineLog("asset store: cannot read " + path + ": " + prepared.error);
        }
    } else if (file == e.pageFile) {
        // A page that cannot be decoded is logged by the texture.
        auto page = Texture::fromPrepared(std::move(prepared.picture), path, e.atlas->scale());
        // A page read by its header only has no pixels to send yet.
        if (page && page->page()->holdsPixels()) RenderContext::queueUpload(page->page());
        e.atlas->setPage(page, path);
    } else {
        e.lib->useSymbolData(std::move(prepared.symbols), path);
    }
}

void AssetStore::finishLibrary(Entry& e) {
    // An entry without files, such as one that lists big images only, never went through
    // loadLibraryFile(), so its library is made here.
    if (!e.lib) {
        e.lib = SymbolLibrary::create(e.library, e.frameRate);
        e.atlas = std::make_shared<TextureAtlas>();
    }
    e.lib->setAtlas(e.atlas);
    for (const auto& f : e.bigImages) {
        const std::string path = full(resolve(f));
        // Only the path is handed over.
        if (isFile(path))
            e.lib->addBigImage(path);
        else
            engineLog("asset store: library " + e.library + ": missing file " + full(f));
    }
    // Big pictures the list did not name still belong to the library (the compiler may split a
    // wide drawing into parts); they are decoded on first use like the others.
    std::set<std::string> listed;
    // Compared without folder or extension, so a listed "img_3.atf" keeps "img_3.png" from being
    // added a second time.
    for (const auto& f : e.bigImages)
        listed.insert(bareName(f));
    // A library without a big_images folder is normal: the error code makes the loop run over
    // nothing where the constructor would otherwise throw.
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
    // The old library is released and cut off from the store before its slot is overwritten, as
    // others may still hold it. Reusing the slot keeps the order that libraries() shows.
    if (it != _libraries.end()) {
        (*it)->release();
        (*it)->setStore(nullptr);
        *it = e.lib;
    } else {
        _libraries.push_back(e.lib);
    }
}

// Files the result under its bare name in the map of its kind. A later file of the same kind and
// name replaces the earlier one, while "a.xml" and "a.json" can both stay. A file that fails
// leaves an earlier asset of that name in place.
void AssetStore::loadLooseFile(const std::string& file, Prepared& prepared) {
    const std::string& path = prepared.path;
    const std::string name = bareName(file);
    using Kind = Prepared::Kind;
    switch (prepared.kind) {
    case Kind::Missing:
        engineLog("asset store: missing file " + full(file));
        break;
    case Kind::Xml:
        if (!prepared.bytes)
            engineLog("asset store: cannot read " + path + ": " + prepared.error);
        else if (!prepared.parsed)
            engineLog("asset store: " + path + " is not valid XML (" + prepared.parsed.description() + ")");
        else
            _xml[name] = std::move(prepared.xml);
        break;
    case Kind::Json:
        if (!prepared.bytes)
            engineLog("asset store: cannot read " + path + ": " + prepared.error);
        else if (!prepared.json)
            engineLog("asset store: " + path + " is not valid JSON (" + prepared.error + ")");
        else
            _json[name] = std::move(prepared.json);
        break;
    case Kind::Sound:
        if (prepared.sound)
            _sounds[name] = std::move(prepared.sound);
        else
            engineLog("Sound: cannot load " + path + ": " + prepared.error);
        break;
    case Kind::Picture:
        if (auto t = Texture::fromPrepared(std::move(prepared.picture), path, _textureScale)) {
            if (t->page()->holdsPixels()) RenderContext::queueUpload(t->page());
            _textures[name] = std::move(t);
        }
        break;
    // The first three kinds are handled in loadLibraryFile() and do not come here; the labels
    // complete the switch.
    case Kind::Description:
    case Kind::Page:
    case Kind::SymbolData:
    case Kind::Unknown:
        engineLog("asset store: " + path + " is of no kind the store loads, skipped");
        break;
    }
}

SymbolLibraryPtr AssetStore::library(const std::string& name) const {
    for (const auto& lib : _libraries) {
        if (lib->name() == name) return lib;
    }
    return nullptr;
}

void AssetStore::releaseUnusedPictures() {
    std::size_t released = 0;
    for (const auto& lib : _libraries)
        released += lib->releaseUnusedBigImages();
    // Skipped when nothing was released.
    if (released) returnFreedMemory();
}

void AssetStore::removeLibrary(const std::string& name) {
    auto it = std::find_if(_libraries.begin(), _libraries.end(),
                           [&](const SymbolLibraryPtr& l) { return l->name() == name; });
    if (it == _libraries.end()) return;
    // This copy keeps the library alive past the erase, which drops the list's own reference, for
    // the two calls that follow.
    SymbolLibraryPtr lib = *it;
    _libraries.erase(it);
    lib->release();
    lib->setStore(nullptr);
    // Its symbol data was many small blocks.
    returnFreedMemory();
}

namespace {
// Looks up without operator[], which would add an empty entry for an unknown name. The maps hold
// shared pointers, so a name not found gives null.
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

// Drops only the store's references: whoever still holds the asset keeps it. Libraries are not
// touched.
void AssetStore::remove(const std::string& name) {
    _xml.erase(name);
    _json.erase(name);
    _sounds.erase(name);
    _textures.erase(name);
}

void AssetStore::notifyTexturesRestored() { dispatchEventWith(EventType::TexturesRestored); }

} // namespace engine
