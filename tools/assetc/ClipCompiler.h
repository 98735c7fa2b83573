#pragma once

#include "tools/assetc/ChildCompiler.h"

#include <nlohmann/json.hpp>
#include <string>

namespace assetc {

// Turns a clip's layers of keyframes into the per-frame display lists of the package.
//
// Layers draw in the order given: the first layer is drawn first, so it is the bottom one.
// Each key applies its properties onto the layer's state; what it does not name carries over
// from the key before. A key with "ease" moves every number that differs between it and the
// next key along that curve; without it the values hold until the next key. A layer shows
// nothing before its first key and on frames where it is not visible. Each object of a layer
// gets an instance key, the same on every frame it shows; a key that swaps the symbol (or a
// text field's text) starts a new object with a new instance key.
class ClipCompiler {
public:
    explicit ClipCompiler(const ChildCompiler& children) : _children(children) {}

    // {"frames", "labels", "objCount", "loop", "frameEvents"}; `where` is "clip mc_x".
    nlohmann::json compile(const nlohmann::json& source, const std::string& where) const;

private:
    const ChildCompiler& _children;
};

} // namespace assetc
