/*
 * Expands a clip's keyframes into one display list per frame. The first pass reads each layer's
 * keys through the ChildCompiler, which updates one running state, and stores a snapshot with an
 * easing and an instance number per key. The frame count is settled next, since its default and
 * its check depend on the last key. The second pass finds each layer's key in force at every
 * frame, tweens it where needed and writes its record. Labels and events come last because they
 * are checked against the frame count.
 */
#include "tools/assetc/ClipCompiler.h"

#include "engine/anim/Easing.h"
#include "tools/assetc/CompileError.h"
#include "tools/assetc/SourceCheck.h"

#include <charconv>
#include <vector>

namespace assetc {

namespace {

// About half an hour at 60 frames a second: more is a typo, and would take gigabytes.
constexpr int kMaxFrames = 100000;

// One layer key after applying it onto the keys before.
struct Key {
    int frame = 0;
    ChildState state;
    engine::EasingFunction ease = nullptr; // null: hold until the next key
    // Number of the object shown; consecutive keys that show the same thing share it.
    int instance = 0;
};

// Frames are written as JSON object keys in the events table.
bool parseFrame(const std::string& text, int& frame) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, frame);
    // The whole text must be consumed, so "12a" fails although a number was read from it.
    return ec == std::errc() && ptr == end;
}

// Needs a non-null ease on `from` and a later frame on `to`, or the division breaks. Only the
// numbers in kTweened move; kind, text, colour, blend and visibility stay those of `from`. Between
// x 0 at frame 10 and x 100 at frame 20, a linear curve gives t = 0.5 and x = 50 at frame 15.
ChildState between(const Key& from, const Key& to, int frame) {
    ChildState s = from.state;
    const double t = static_cast<double>(frame - from.frame) / (to.frame - from.frame);
    const double eased = from.ease(t);
    for (double ChildState::*p : ChildState::kTweened) {
        s.*p = from.state.*p + (to.state.*p - from.state.*p) * eased;
    }
    return s;
}

} // namespace

nlohmann::json ClipCompiler::compile(const nlohmann::json& source, const std::string& where) const {
    SourceCheck::keys(source, {"frames", "loop", "labels", "events", "layers"}, where);
    auto layersIt = source.find("layers");
    if (layersIt == source.end() || !layersIt->is_array()) {
        throw CompileError(where + ": needs \"layers\", an array of layers");
    }

    // Counts across all layers, so two layers never share an instance number.
    int nextInstance = 0;
    int lastKeyFrame = 0;
    std::vector<std::vector<Key>> layers;
    for (std::size_t li = 0; li < layersIt->size(); ++li) {
        const nlohmann::json& layer = (*layersIt)[li];
        const std::string layerWhere = where + " layer " + std::to_string(li + 1);
        SourceCheck::keys(layer, {"name", "keys"}, layerWhere);
        auto keysIt = layer.find("keys");
        if (keysIt == layer.end() || !keysIt->is_array() || keysIt->empty()) {
            throw CompileError(layerWhere + ": needs \"keys\", an array of at least one key");
        }
        std::vector<Key> keys;
        // One state lives through all keys of a layer and is made anew for the next layer.
        ChildState state;
        // The layer's name is the instance name of what it shows, unless a key names it otherwise.
        state.name = SourceCheck::string(layer, "name", "", layerWhere);
        for (std::size_t ki = 0; ki < keysIt->size(); ++ki) {
            const nlohmann::json& keySource = (*keysIt)[ki];
            const std::string keyWhere = layerWhere + " key " + std::to_string(ki + 1);
            SourceCheck::object(keySource, keyWhere);
            if (!keySource.contains("frame")) throw CompileError(keyWhere + ": needs \"frame\"");
            Key key;
            key.frame = SourceCheck::integer(keySource, "frame", 0, keyWhere);
            if (key.frame < 0 || key.frame >= kMaxFrames) {
                throw CompileError(keyWhere + ": \"frame\" must be from 0 to " +
                                   std::to_string(kMaxFrames - 1));
            }
            // Frames must strictly ascend: the search for the key in force relies on the order,
            // and between() divides by the distance of two neighbouring keys.
            if (!keys.empty() && key.frame <= keys.back().frame) {
                throw CompileError(keyWhere + ": frame " + std::to_string(key.frame) +
                                   " must come after the key before (frame " +
                                   std::to_string(keys.back().frame) + ")");
            }
            // Copied before apply overwrites them, to tell afterwards whether this key shows
            // something else.
            const std::string previousKind = state.kind, previousSymbol = state.symbol;
            _children.apply(keySource, state, keyWhere, {"frame", "ease"});
            key.state = state;
            // The easing belongs to this key alone and is not carried over like the state; a key
            // without "ease" holds its values even if the key before was easing.
            if (keySource.contains("ease")) {
                const std::string name = SourceCheck::string(keySource, "ease", "", keyWhere);
                if (!engine::Easing::find(name))
                    throw CompileError(keyWhere + ": unknown easing \"" + name + "\"");
                key.ease = engine::Easing::get(name);
            }
            // The first key always starts an object. Keys showing A, A, B in the first layer get
            // instances 0, 0, 1, and the next layer begins at 2. Going back to A later makes
            // another new object.
            const bool sameObject =
                !keys.empty() && state.kind == previousKind && state.symbol == previousSymbol;
            key.instance = sameObject ? keys.back().instance : nextInstance++;
            lastKeyFrame = std::max(lastKeyFrame, key.frame);
            keys.push_back(std::move(key));
        }
        layers.push_back(std::move(keys));
    }

    // Without "frames" the clip ends on its last key: a last key at frame 24 gives 25 frames.
    const int frameCount = SourceCheck::integer(source, "frames", lastKeyFrame + 1, where);
    if (frameCount < 1 || frameCount > kMaxFrames) {
        throw CompileError(where + ": \"frames\" must be from 1 to " + std::to_string(kMaxFrames));
    }
    if (lastKeyFrame >= frameCount) {
        throw CompileError(where + ": a key at frame " + std::to_string(lastKeyFrame) +
                           " lies past the last frame (" + std::to_string(frameCount - 1) + ")");
    }

    nlohmann::json frames = nlohmann::json::array();
    nlohmann::json objCount = nlohmann::json::object();
    for (int f = 0; f < frameCount; ++f) {
        nlohmann::json list = nlohmann::json::array();
        for (const std::vector<Key>& keys : layers) {
            // The key in force: the last one at or before this frame.
            std::size_t k = keys.size();
            // k ends one past the key in force, so keys[k] is the next key, if there is one. With
            // keys at 0, 10 and 20, frame 12 stops at k = 2: key 10 is in force and key 20 comes
            // next. A k of 0 means the layer has not begun.
            while (k > 0 && keys[k - 1].frame > f)
                --k;
            if (k == 0) continue;
            const Key& key = keys[k - 1];
            // On its own frame a key shows its exact values, and the last key holds because it has
            // nothing to move towards.
            const bool tweening = key.ease && k < keys.size() && key.frame != f;
            const ChildState state = tweening ? between(key, keys[k], f) : key.state;
            // Visibility comes from the key in force, so a hidden key hides its whole span up to
            // the next key.
            if (!state.visible) continue;
            list.push_back({key.instance, state.record()});
            // Written again on each frame the object shows, with the same value, since an instance
            // never changes kind. An object that is never visible gets no entry.
            objCount[std::to_string(key.instance)] = {state.kind, 1};
        }
        // Empty lists are kept too, so that a position in the array is the frame number.
        frames.push_back(std::move(list));
    }

    nlohmann::json labels = nlohmann::json::object();
    if (auto it = source.find("labels"); it != source.end()) {
        SourceCheck::object(*it, where + " labels");
        for (const auto& [label, frame] : it->items()) {
            const std::string labelWhere = where + " label " + label;
            if (!frame.is_number_integer() || frame.get<int>() < 0 || frame.get<int>() >= frameCount) {
                throw CompileError(labelWhere + ": must be a frame from 0 to " +
                                   std::to_string(frameCount - 1));
            }
            labels[label] = frame.get<int>();
        }
    }

    nlohmann::json frameEvents = nlohmann::json::object();
    if (auto it = source.find("events"); it != source.end()) {
        SourceCheck::object(*it, where + " events");
        for (const auto& [frameText, event] : it->items()) {
            int frame = -1;
            if (!parseFrame(frameText, frame) || frame < 0 || frame >= frameCount) {
                throw CompileError(where + " events: \"" + frameText + "\" is not a frame from 0 to " +
                                   std::to_string(frameCount - 1));
            }
            if (!event.is_string() || event.get<std::string>().empty()) {
                throw CompileError(where + " events: frame " + frameText + " needs an event name");
            }
            // The key is written anew from the parsed number, so "07" in the source is stored as
            // "7".
            frameEvents[std::to_string(frame)] = event;
        }
    }

    return {{"frames", std::move(frames)},
            {"labels", std::move(labels)},
            {"objCount", std::move(objCount)},
            {"loop", SourceCheck::boolean(source, "loop", true, where)},
            {"frameEvents", std::move(frameEvents)}};
}

} // namespace assetc
