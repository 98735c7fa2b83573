#pragma once

#include "tools/assetc/IconSet.h"
#include "tools/assetc/PackageWriter.h"
#include "tools/assetc/Rasterizer.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace assetc {

class SvgComposer;

struct PictureOptions {
    std::filesystem::path listFile; // assets/pictures/icons.json; "svg" paths are relative to its folder
    std::filesystem::path kitDir;   // assets/kit
    std::filesystem::path iconDir;  // the folder of the icon set's icons.json; may be empty
};

// Compiles a list of standalone pictures (loose PNG files of the package, such as the level
// icons) from the same kinds of parts as a library: hand-drawn SVG, kit files and icons, each
// layer placed with a position, scale and rotation. A picture is composed into one SVG document
// and drawn once, at 2 pixels a unit. Everything is checked before anything is drawn. Throws
// CompileError naming the picture (or group) and the layer at fault.
class PictureCompiler {
public:
    explicit PictureCompiler(PictureOptions options);

    // The list's file name, for messages ("icons.json").
    const std::string& name() const { return _name; }
    // Every picture as PNG bytes, by its path in the package ("icon/1.png").
    PackageFiles compile();

private:
    struct Picture {
        Extent size;
        std::string document;
    };

    void load();
    Picture compose(const std::string& name, const nlohmann::json& def);
    void placeLayers(SvgComposer& out, const nlohmann::json& layers, const std::string& where);
    void placeLayer(SvgComposer& out, const nlohmann::json& layer, const std::string& where);
    const std::string& readSvg(const std::filesystem::path& file, const std::string& shown,
                               const std::string& where, const char* kind);

    PictureOptions _options;
    std::string _name;
    IconSet _icons;
    nlohmann::json _pictures, _groups;
    // The groups being placed, innermost last: a group inside itself would never end.
    std::vector<std::string> _placing;
    std::map<std::filesystem::path, std::string> _files;
};

} // namespace assetc
