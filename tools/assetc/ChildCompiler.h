#pragma once

#include "tools/assetc/ChildState.h"

#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace assetc {

// What a child needs to know of the symbol it uses.
struct SymbolInfo {
    std::string kind;             // kind key: "img", "spr", "mc", "btn", "s9"
    double width = 0, height = 0; // a picture's size in authored units (scale-9 default size)
};

// Reads children of sprites, button skins and clip keys (see assets/README.md) and checks them:
// keys, types, that the symbol they use exists, and that a property suits the child's kind.
class ChildCompiler {
public:
    explicit ChildCompiler(const std::map<std::string, SymbolInfo>& symbols) : _symbols(symbols) {}

    // Applies what `source` gives onto `state` and leaves the rest as it was, as a clip key
    // does. `extraKeys` are further keys the caller reads itself (a clip key's "frame", "ease").
    void apply(const nlohmann::json& source, ChildState& state, const std::string& where,
               std::initializer_list<std::string_view> extraKeys = {}) const;

    // One child of a sprite or skin: its record, or nothing when it is not visible.
    std::optional<nlohmann::json> compile(const nlohmann::json& source, const std::string& where) const;
    // An array of children, in drawing order.
    nlohmann::json compileList(const nlohmann::json& sources, const std::string& where) const;

private:
    const std::map<std::string, SymbolInfo>& _symbols;
};

} // namespace assetc
