#pragma once

#include "engine/assets/ChildRecord.h"
#include "engine/assets/SymbolData.h"
#include "engine/assets/TextureAtlas.h"
#include "engine/display/Button.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Scale9Image.h"
#include "engine/display/Sprite.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetStore;

// One symbol library of the asset package: its atlas, its big images (decoded on first use),
// its symbol data and the clip frame rate, and the display objects made from them.
//
// A child record naming a symbol this library lacks is looked up in the other libraries of the
// store the library belongs to, in load order; the common libraries serve shared pieces that way.
//
// Libraries live in shared_ptrs (create()): a clip asks its library for objects through a weak
// reference, so clips can outlive the library without keeping it alive.
class SymbolLibrary : public std::enable_shared_from_this<SymbolLibrary> {
public:
    SymbolLibrary(std::string name, double frameRate);
    static std::shared_ptr<SymbolLibrary> create(std::string name, double frameRate) {
        return std::make_shared<SymbolLibrary>(std::move(name), frameRate);
    }
    // Loads <root>/<name>/<name>.xml, .png and .bytes and registers big_images/img_*.png, at
    // once (tools, tests and benchmarks; the game loads through an AssetStore).
    static std::shared_ptr<SymbolLibrary> loadFolder(const std::string& root, const std::string& name,
                                                     double frameRate);

    const std::string& name() const { return _name; }
    double frameRate() const { return _frameRate; }
    void setFrameRate(double fps) { _frameRate = fps > 0 ? fps : 60; }

    // ---- loading ----
    void setAtlas(std::shared_ptr<TextureAtlas> atlas) { _atlas = std::move(atlas); }
    const std::shared_ptr<TextureAtlas>& atlas() const { return _atlas; }
    // Reads, inflates and parses a `.bytes` file. A missing or damaged file is logged with the
    // library and the path; the library keeps working with no symbols.
    bool loadSymbolData(const std::string& path);
    // The same from bytes in memory; `path` names them in log lines.
    bool setSymbolData(std::string_view compressed, const std::string& path);
    // Both in two steps, so that a loader can read and parse off the main thread: the file read
    // and parsed (touching nothing else), then taken by the library, which logs what was wrong.
    struct ParsedSymbols {
        enum class Failure { None, Read, Damaged, NotJson };
        std::shared_ptr<const SymbolData> data; // set when failure is None
        Failure failure = Failure::None;
        std::string error;
        std::vector<std::string> problems;
    };
    static ParsedSymbols readSymbolData(const std::string& path);
    static ParsedSymbols parseSymbolData(std::string_view compressed);
    bool useSymbolData(ParsedSymbols parsed, const std::string& path);
    const std::shared_ptr<const SymbolData>& symbolData() const { return _data; }
    // True when both the symbol data and the atlas page loaded: a library missing either draws
    // nothing, or nothing of its own.
    bool isComplete() const;
    // A picture kept outside the atlas; its symbol is the file name without ".png".
    void addBigImage(const std::string& path);

    // ---- symbols ----
    // `kind`: "spr", "img", "mc" (also "bdc"), "btn", "s9", or another table of the data. An
    // image also counts when only its texture exists.
    bool has(std::string_view kind, std::string_view name) const;
    std::vector<std::string> symbolNames(std::string_view kind) const;

    // Null, logged once per name, when the symbol does not exist.
    SpritePtr createSprite(const std::string& name);
    std::shared_ptr<MovieClip> createMovieClip(const std::string& name);
    std::shared_ptr<Image> createImage(const std::string& name);
    ButtonPtr createButton(const std::string& name);
    std::shared_ptr<Scale9Image> createScale9(const std::string& name);
    // Any of those, by the name's prefix (spr_, mc_, img_, btn_, s9_).
    DisplayObjectPtr create(const std::string& name);

    // The object a child record describes with the record applied, made by this library or,
    // when it lacks the symbol, by another library of the store; null (logged) when none has it.
    DisplayObjectPtr createChild(const ChildRecord& record);
    // The same without applying the record (clips apply it themselves, frame after frame).
    DisplayObjectPtr buildChild(const ChildRecord& record);

    // The atlas texture or the big image of that name, or null.
    TexturePtr textureFor(std::string_view name);

    // Drops the textures and the symbol data; objects made before keep what they hold.
    void release();
    // Forgets the big images that no object holds any more, so that their pictures leave memory
    // and graphics memory; the next use decodes them again, as the first did. Failures are kept
    // (logged once). The number forgotten.
    std::size_t releaseUnusedBigImages();

    // The store whose other libraries complete this one; set by the store.
    AssetStore* store() const { return _store; }
    void setStore(AssetStore* store) { _store = store; }

private:
    bool hasTexture(std::string_view name) const;
    bool hasRecordSymbol(const ChildRecord& record) const;
    DisplayObjectPtr buildOwnChild(const ChildRecord& record);
    SpritePtr spriteFrom(const std::vector<ChildRecord>& records);
    void logOnce(const std::string& key, const std::string& line);

    std::string _name;
    double _frameRate;
    std::shared_ptr<TextureAtlas> _atlas;
    std::shared_ptr<const SymbolData> _data;
    std::map<std::string, std::string, std::less<>> _bigImagePaths;
    std::map<std::string, TexturePtr, std::less<>> _bigImages;
    std::set<std::string> _logged;
    AssetStore* _store = nullptr;
};

using SymbolLibraryPtr = std::shared_ptr<SymbolLibrary>;

} // namespace engine
