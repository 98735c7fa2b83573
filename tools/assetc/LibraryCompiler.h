#pragma once

#include "tools/assetc/IconSet.h"
#include "tools/assetc/LibrarySource.h"
#include "tools/assetc/PackageWriter.h"
#include "tools/assetc/Rasterizer.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace assetc {

struct CompileOptions {
    std::filesystem::path sourceDir; // assets/libraries/<Name>
    std::filesystem::path kitDir;    // assets/kit
    std::filesystem::path iconDir;   // the folder of the icon set's icons.json; may be empty
};

// Compiles one library's sources into its package files (engine/assets/FORMAT.md): the atlas
// page and description, the symbol data, big images and the copied tables. Everything is
// checked before anything is drawn, so a fault in the sources fails fast. Throws CompileError.
class LibraryCompiler {
public:
    explicit LibraryCompiler(CompileOptions options);

    // The library's name: its source folder's name.
    const std::string& name() const { return _name; }
    PackageFiles compile();

    // The symbol data of a compiled library, uncompressed (tests and tools read it).
    static nlohmann::json symbolData(const PackageFiles& files, const std::string& name);

private:
    struct Part {
        std::string name;
        std::string svg; // the document
        Extent size;     // authored units
        double pivotX = 0, pivotY = 0;
        bool big = false;
    };

    Part readPart(const std::string& name, const SymbolSource& source);
    std::string readSvg(const std::filesystem::path& file, const std::string& shown, const std::string& where,
                        const char* kind) const;

    CompileOptions _options;
    std::string _name;
    IconSet _icons;
};

} // namespace assetc
