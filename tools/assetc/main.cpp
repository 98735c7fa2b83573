// assetc: compiles one art library, or one list of standalone pictures, into the asset package.
//   assetc --source assets/libraries/<Name> --kit assets/kit --icons <dir of icons.json> --out <package>
// writes <package>/<Name>/ (see engine/assets/FORMAT.md);
//   assetc --pictures assets/pictures/icons.json --kit assets/kit --icons <dir of icons.json> --out <package>
// writes every picture of the list at its path below <package> ("icon/1.png"). Exit status 0 on
// success, 1 when the sources are at fault (the message names the library or list and what is
// wrong), 2 for a bad command line.

#include "engine/core/EngineLog.h"
#include "tools/assetc/CompileError.h"
#include "tools/assetc/LibraryCompiler.h"
#include "tools/assetc/PackageWriter.h"
#include "tools/assetc/PictureCompiler.h"

#include <exception>
#include <functional>
#include <string>

namespace {

constexpr const char* kUsage = "usage: assetc (--source <library folder> | --pictures <list.json>)"
                               " --kit <kit folder> [--icons <folder of icons.json>] --out <package>";

// Runs one compilation; faults of the sources and of the machine alike end with a message that
// names what was compiled, and with nothing written.
int run(const std::string& name, const std::string& input, const std::function<void()>& compile) {
    try {
        compile();
    } catch (const assetc::CompileError& e) {
        engine::engineLog("assetc: " + name + ": " + e.what());
        return 1;
    } catch (const std::exception& e) {
        engine::engineLog("assetc: " + name + ": " + e.what() + " (reading " + input + ")");
        return 1;
    }
    return 0;
}

} // namespace

// Under LeakSanitizer: fontconfig, which librsvg draws SVG text with, keeps the fonts it has read
// until the process ends and never frees them; that is not a leak of this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    assetc::CompileOptions options;
    std::string out, pictures;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            engine::engineLog(kUsage);
            return 0;
        }
        if (i + 1 >= argc) {
            engine::engineLog("assetc: " + arg + " needs a value\n" + kUsage);
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--source") {
            options.sourceDir = value;
        } else if (arg == "--pictures") {
            pictures = value;
        } else if (arg == "--kit") {
            options.kitDir = value;
        } else if (arg == "--icons") {
            options.iconDir = value;
        } else if (arg == "--out") {
            out = value;
        } else {
            engine::engineLog("assetc: unknown option " + arg + "\n" + kUsage);
            return 2;
        }
    }
    if (options.sourceDir.empty() == pictures.empty() || out.empty()) {
        engine::engineLog(std::string("assetc: --out and one of --source and --pictures are needed\n") +
                          kUsage);
        return 2;
    }

    if (!pictures.empty()) {
        assetc::PictureCompiler compiler({pictures, options.kitDir, options.iconDir});
        return run(compiler.name(), pictures,
                   [&] { assetc::PackageWriter::writeLoose(out, compiler.compile()); });
    }
    assetc::LibraryCompiler compiler(options);
    return run(compiler.name(), options.sourceDir.string(),
               [&] { assetc::PackageWriter::write(out, compiler.name(), compiler.compile()); });
}
