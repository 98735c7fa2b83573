#pragma once

#include "engine/assets/SymbolLibrary.h"
#include "engine/display/EventDispatcher.h"
#include "engine/render/Texture.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

namespace engine {

class Sound;

// The game's assets: symbol libraries and loose files (tables, sounds, icons) of the asset
// package under one root folder, loaded through a queue without stopping the frame loop.
//
// The queue holds entries: a library (its files as the package lists them, relative to the
// root) or "other assets" (loose files). Consecutive enqueue() calls with no library between
// them form one entry, so a screen's loose files count as one step of its progress bar.
//
// Driving: loadQueue() only starts; the owner calls advance() once per frame, and each call
// loads one file (a library's atlas description, its page and its symbol data are three
// files). The progress callback runs after every file with finished/n + (the running entry's
// files done / its files)/n for n entries, and with exactly 1.0 once, after the last file.
// A missing or unreadable file is logged with its path and counts as done.
//
// Loose files are found by bare name (no folder, no extension): XML with xml(), JSON with
// json(), sounds (.ogg, .wav; ".mp3" is a logical name) with sound(), PNG (".atf" is logical)
// with texture(). A file listed in a library entry that is none of the library's own
// (<Name>.xml, .png, .bytes, big_images/) is loaded as a loose file.
class AssetStore : public EventDispatcher {
public:
    using Progress = std::function<void(double ratio)>;

    // `root`: the package folder. Loose pictures are taken at `textureScale` pixels per point.
    explicit AssetStore(std::string root, double textureScale = 2);
    ~AssetStore() override;

    const std::string& root() const { return _root; }

    // ---- the queue ----
    void enqueueLibrary(const std::string& name, std::vector<std::string> files, double frameRate);
    void enqueue(std::vector<std::string> files);
    // Entries waiting for the next loadQueue().
    std::size_t queuedEntries() const { return _queue.size(); }
    // Starts loading every queued entry; entries enqueued meanwhile wait for the next call. A
    // call while loading is logged and ignored.
    void loadQueue(Progress progress);
    // One step of loading (one file); call once per frame. Does nothing when idle.
    void advance();
    bool isLoading() const { return _loading; }

    // ---- files of the package ----
    // The path as written if it exists, else for "x.mp3" an existing "x.ogg" and for "x.atf"
    // an existing "x.png"; else the path as written.
    std::string resolve(const std::string& path) const;
    // Whether the path, or what it resolves to, exists.
    bool exists(const std::string& path) const;
    // The bare name of a path: "sound/hit_1.ogg" -> "hit_1".
    static std::string bareName(const std::string& path);

    // ---- what was loaded ----
    SymbolLibraryPtr library(const std::string& name) const;
    // In load order.
    const std::vector<SymbolLibraryPtr>& libraries() const { return _libraries; }
    // Releases the library's textures and symbol data and forgets it.
    void removeLibrary(const std::string& name);

    std::shared_ptr<pugi::xml_document> xml(const std::string& name) const;
    std::shared_ptr<const nlohmann::json> json(const std::string& name) const;
    std::shared_ptr<Sound> sound(const std::string& name) const;
    TexturePtr texture(const std::string& name) const;
    // Forgets every loose asset of that bare name.
    void remove(const std::string& name);

    // Raises "texturesRestored" (after the graphics context came back).
    void notifyTexturesRestored();

private:
    struct Entry {
        bool isLibrary = false;
        std::string library;
        double frameRate = 60;
        std::vector<std::string> files; // in loading order
        std::size_t done = 0;
        // A library's own files among `files`, and its big images (decoded on first use).
        std::string xmlFile, pageFile, dataFile;
        std::vector<std::string> bigImages;
        // What a library entry has loaded so far.
        SymbolLibraryPtr lib;
        std::shared_ptr<TextureAtlas> atlas;
        std::string atlasPath;
    };

    std::string full(const std::string& path) const { return _root + "/" + path; }
    void loadLibraryFile(Entry& entry, const std::string& file);
    void loadLooseFile(const std::string& file);
    void finishLibrary(Entry& entry);

    std::string _root;
    double _textureScale;
    std::deque<Entry> _queue;
    bool _queueEndsWithLoose = false; // the last queued entry takes further loose files
    std::vector<Entry> _loadingEntries;
    std::size_t _current = 0;
    bool _loading = false;
    Progress _progress;

    std::vector<SymbolLibraryPtr> _libraries;
    std::map<std::string, std::shared_ptr<pugi::xml_document>> _xml;
    std::map<std::string, std::shared_ptr<const nlohmann::json>> _json;
    std::map<std::string, std::shared_ptr<Sound>> _sounds;
    std::map<std::string, TexturePtr> _textures;
};

} // namespace engine
