/*
 * Records what code expects of a symbol library and compares it with a loaded one. Each
 * declaration enters its own address in a registry when constructed and takes it out when
 * destroyed, so all() lists those that exist. check() only reads the library's tables and builds
 * no display objects, gathering a line of text for each unmet need.
 */
#include "engine/assets/SymbolRequirements.h"

#include "engine/assets/SymbolLibrary.h"

#include <algorithm>
#include <set>

namespace engine {

namespace {
// A static inside a function exists from its first use, so declarations that are globals in other
// files can register in whatever order they are initialised. It is complete before the first
// declaration is, and so is destroyed after it.
std::vector<const SymbolRequirements*>& registry() {
    static std::vector<const SymbolRequirements*> r;
    return r;
}

void addNames(const std::vector<ChildRecord>& records, std::set<std::string>& names) {
    for (const ChildRecord& r : records) {
        if (!r.name.empty()) names.insert(r.name);
    }
}
} // namespace

SymbolRequirements::SymbolRequirements(std::string library, std::vector<Symbol> symbols)
    : _library(std::move(library)), _symbols(std::move(symbols)) {
    registry().push_back(this);
}

SymbolRequirements::~SymbolRequirements() { std::erase(registry(), this); }

// This is the live list: making or destroying a declaration while looping over it invalidates the
// loop.
const std::vector<const SymbolRequirements*>& SymbolRequirements::all() { return registry(); }

std::vector<std::string> SymbolRequirements::check(const SymbolLibrary& library) const {
    std::vector<std::string> problems;
    const std::string lib = _library + ": ";
    // The wrong library gives this one problem instead of a list of symbols it was never meant to
    // have.
    if (library.name() != _library) {
        problems.push_back(lib + "checked against the library " + library.name());
        return problems;
    }
    const SymbolData& data = *library.symbolData();
    for (const Symbol& need : _symbols) {
        const std::string& name = need.symbol;
        // One name may be in several tables, so all three are looked up and their children pooled
        // below.
        auto clip = data.clip(name);
        const auto* sprite = data.sprite(name);
        const auto* button = data.button(name);
        bool found = clip || sprite || button;
        for (const char* kind : {"img", "s9"})
            found = found || library.has(kind, name);
        if (!found) {
            problems.push_back(lib + name + " is missing");
            continue;
        }
        // A minFrames of 0 asks for nothing.
        const bool needsClip = !need.labels.empty() || need.minFrames > 0 || !need.frames.empty();
        if (needsClip && !clip) {
            // No `continue` here: the children of a sprite or button are still checked.
            problems.push_back(lib + name + " is not a clip, but labels or frames are asked of it");
        } else if (clip) {
            for (const std::string& label : need.labels) {
                if (clip->labelFrame(label) < 0)
                    problems.push_back(lib + name + " has no label '" + label + "'");
            }
            const int total = clip->totalFrames();
            if (total < need.minFrames)
                problems.push_back(lib + name + " has " + std::to_string(total) + " frames, fewer than " +
                                   std::to_string(need.minFrames));
            // A clip of 40 frames has frames 0 to 39, so asking for 40 is reported.
            for (int frame : need.frames) {
                if (frame < 0 || frame >= total)
                    problems.push_back(lib + name + " has no frame " + std::to_string(frame) +
                                       " (frames 0 to " + std::to_string(total - 1) + ")");
            }
        }
        if (need.children.empty()) continue;
        // Names are pooled from the sprite, both button skins and all clip frames; a child present
        // in a single frame is enough.
        std::set<std::string> names;
        if (sprite) addNames(*sprite, names);
        if (button) {
            addNames(button->up, names);
            addNames(button->down, names);
        }
        if (clip) {
            for (const auto& frame : clip->frames) {
                for (const auto& p : frame) {
                    if (!p.record.name.empty()) names.insert(p.record.name);
                }
            }
        }
        for (const std::string& child : need.children) {
            if (!names.count(child)) problems.push_back(lib + name + " has no child named '" + child + "'");
        }
    }
    return problems;
}

} // namespace engine
