// assetc: compiles one art library into the asset package.
//   assetc --source assets/libraries/<Name> --kit assets/kit --icons <dir of icons.json> --out <package>
// writes <package>/<Name>/ (see engine/assets/FORMAT.md). Exit status 0 on success, 1 when the
// sources are at fault (the message names the library and what is wrong), 2 for a bad command line.

#include "engine/core/EngineLog.h"
#include "tools/assetc/CompileError.h"
#include "tools/assetc/LibraryCompiler.h"
#include "tools/assetc/PackageWriter.h"

#include <exception>
#include <string>

namespace {

constexpr const char* kUsage = "usage: assetc --source <library folder> --kit <kit folder>"
                               " [--icons <folder of icons.json>] --out <package>";

} // namespace

int main(int argc, char** argv) {
    assetc::CompileOptions options;
    std::string out;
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
    if (options.sourceDir.empty() || out.empty()) {
        engine::engineLog(std::string("assetc: --source and --out are needed\n") + kUsage);
        return 2;
    }

    assetc::LibraryCompiler compiler(options);
    try {
        const assetc::PackageFiles files = compiler.compile();
        assetc::PackageWriter::write(out, compiler.name(), files);
    } catch (const assetc::CompileError& e) {
        engine::engineLog("assetc: " + compiler.name() + ": " + e.what());
        return 1;
    } catch (const std::exception& e) {
        // Anything else is a fault of the tool or the machine; still no partial output.
        engine::engineLog("assetc: " + compiler.name() + ": " + e.what() + " (reading " +
                          options.sourceDir.string() + ")");
        return 1;
    }
    return 0;
}
