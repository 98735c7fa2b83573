#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace assetc {

// The Fluent Emoji Flat icon set as the npm package ships it: icons.json holds
// {"icons": {name: {"body": "<svg inner markup>", ...}}, "aliases": {...}, "width", "height"}.
// The file is read the first time an icon is asked for, as it is large and most libraries use
// few icons or none.
class IconSet {
public:
    // `dir` is the folder holding icons.json; empty when no icon set was given.
    explicit IconSet(std::filesystem::path dir) : _dir(std::move(dir)) {}

    // A standalone SVG document of the icon, its viewBox the icon's box. Throws CompileError
    // when the icon set cannot be read or has no icon of that name.
    std::string svg(const std::string& name);

private:
    void load();

    std::filesystem::path _dir;
    bool _loaded = false;
    nlohmann::json _set;
};

} // namespace assetc
