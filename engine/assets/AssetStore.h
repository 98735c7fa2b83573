#pragma once

#include "engine/assets/SymbolLibrary.h"
#include "engine/core/LoadWorker.h"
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
// Driving: loadQueue() only starts a load of what is queued; the owner calls advance() once per
// frame. Files are read, decoded and parsed by jobs on the loader (LoadWorker), a few files
// ahead of the one being finished; the frame only takes their results in the order queued,
// installs them, logs what was wrong and queues pictures for upload. How much a frame takes
// is the pacing: one file a frame, waiting for its job (OneFilePerFrame: headless runs, whose
// output must not depend on the loader's speed), or every file that is ready within a slice of
// the frame (FrameBudget: a window; its pictures then wait in the renderer's upload queue,
// RenderContext). A load's progress callback runs after every file of that load with finished/n + (the
// running entry's files done / its files)/n for its n entries, and with exactly 1.0 once, after
// its last file. A missing or unreadable file is logged with its path and counts as done.
//
// Loads may overlap: a load started while others run goes first, and the older ones go on
// when it is done. So what a player waits for now (a level behind its curtain) never waits
// for what a screen left behind (icons still loading), and each load's ratio is its own.
//
// Loose files are found by bare name (no folder, no extension): XML with xml(), JSON with
// json(), sounds (.ogg, .wav; ".mp3" is a logical name) with sound(), PNG (".atf" is logical)
// with texture(). A file listed in a library entry that is none of the library's own
// (<Name>.xml, .png, .bytes, big_images/) is loaded as a loose file.
class AssetStore : public EventDispatcher {
public:
    using Progress = std::function<void(double ratio)>;
    enum class Pacing { OneFilePerFrame, FrameBudget };
    // The main thread's share of a frame that finishing files may take under FrameBudget.
    static constexpr double SliceMs = 6;
    // Jobs queued ahead of the file being finished.
    static constexpr std::size_t Lookahead = 8;

    // `root`: the package folder. Loose pictures are taken at `textureScale` pixels per point.
    explicit AssetStore(std::string root, double textureScale = 2);
    ~AssetStore() override;

    const std::string& root() const { return _root; }

    // ---- the queue ----
    void enqueueLibrary(const std::string& name, std::vector<std::string> files, double frameRate);
    void enqueue(std::vector<std::string> files);
    // Entries waiting for the next loadQueue().
    std::size_t queuedEntries() const { return _queue.size(); }
    // Starts a load of every queued entry, ahead of the loads already running; entries
    // enqueued afterwards wait for the next call.
    void loadQueue(Progress progress);
    // One step of loading (one file of the newest load); call once per frame. Does nothing
    // when idle.
    void advance();
    bool isLoading() const { return !_loads.empty(); }
    void setPacing(Pacing pacing) { _pacing = pacing; }
    Pacing pacing() const { return _pacing; }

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
    // The big images of every library that nothing shows any more leave memory (see
    // SymbolLibrary::releaseUnusedBigImages); for a screen change, once the old screens are gone.
    void releaseUnusedPictures();

    std::shared_ptr<pugi::xml_document> xml(const std::string& name) const;
    std::shared_ptr<const nlohmann::json> json(const std::string& name) const;
    std::shared_ptr<Sound> sound(const std::string& name) const;
    TexturePtr texture(const std::string& name) const;
    // Forgets every loose asset of that bare name.
    void remove(const std::string& name);

    // Raises "texturesRestored" (after the graphics context came back).
    void notifyTexturesRestored();

private:
    // What a job made of one file, for the frame that finishes it.
    struct Prepared;
    struct FileJob {
        LoadJobPtr job;
        std::shared_ptr<Prepared> prepared;
    };
    struct Entry {
        bool isLibrary = false;
        std::string library;
        double frameRate = 60;
        std::vector<std::string> files; // in loading order
        std::vector<FileJob> jobs;      // one per file, made a few files ahead
        std::size_t done = 0;
        // A library's own files among `files`, and its big images (decoded on first use).
        std::string xmlFile, pageFile, dataFile;
        std::vector<std::string> bigImages;
        // What a library entry has loaded so far.
        SymbolLibraryPtr lib;
        std::shared_ptr<TextureAtlas> atlas;
        std::string atlasPath;
    };

    struct Load;
    std::string full(const std::string& path) const { return _root + "/" + path; }
    // One file of the newest load; false when it must wait (not ready, or nothing more this
    // frame) or when the load ended.
    bool step(bool wait);
    void prepareAhead(Load& load);
    FileJob prepare(const Entry& entry, const std::string& file) const;
    void loadLibraryFile(Entry& entry, const std::string& file, Prepared& prepared);
    void loadLooseFile(const std::string& file, Prepared& prepared);
    void finishLibrary(Entry& entry);

    std::string _root;
    double _textureScale;
    // One loadQueue() call: its entries, how far it got and whom it tells.
    struct Load {
        std::vector<Entry> entries;
        std::size_t current = 0;
        Progress progress;
    };

    Pacing _pacing = Pacing::OneFilePerFrame;
    std::deque<Entry> _queue;
    bool _queueEndsWithLoose = false; // the last queued entry takes further loose files
    // Running loads, oldest first; the last one is loading.
    std::vector<std::unique_ptr<Load>> _loads;

    std::vector<SymbolLibraryPtr> _libraries;
    std::map<std::string, std::shared_ptr<pugi::xml_document>> _xml;
    std::map<std::string, std::shared_ptr<const nlohmann::json>> _json;
    std::map<std::string, std::shared_ptr<Sound>> _sounds;
    std::map<std::string, TexturePtr> _textures;
};

} // namespace engine
