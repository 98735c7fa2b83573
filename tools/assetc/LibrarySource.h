#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace assetc {

// The table a symbol is defined in; each has its name prefix.
enum class SymbolKind { Part, Sprite, Button, Scale9, Clip };

struct SymbolSource {
    SymbolKind kind = SymbolKind::Part;
    nlohmann::json definition;
    // The folder a part's "svg" path is relative to: the library's, or the kit group's it came from.
    std::filesystem::path baseDir;
    // Where it was defined, for messages: "library.json" or "kit group lele".
    std::string origin;
};

// A library's sources: its library.json with every kit group it imports merged in. Checks the
// top-level shape, the names' prefixes and that no name is defined twice; the symbols' contents
// are checked as they are compiled.
class LibrarySource {
public:
    // Reads <sourceDir>/library.json; imports come from <kitDir>/<group>/symbols.json.
    static LibrarySource load(const std::filesystem::path& sourceDir, const std::filesystem::path& kitDir);
    // The same from an already parsed document (tests).
    static LibrarySource fromJson(const std::string& name, const nlohmann::json& doc,
                                  const std::filesystem::path& sourceDir,
                                  const std::filesystem::path& kitDir);

    const std::string& name() const { return _name; }
    const std::filesystem::path& sourceDir() const { return _sourceDir; }
    const std::filesystem::path& kitDir() const { return _kitDir; }
    // Every symbol by name (sorted, so whatever walks it does so in the same order every run).
    const std::map<std::string, SymbolSource>& symbols() const { return _symbols; }
    const SymbolSource* find(const std::string& name) const;
    std::vector<std::string> names(SymbolKind kind) const;

    static const char* prefix(SymbolKind kind);
    // A library is named after its source folder.
    static std::string nameOf(const std::filesystem::path& sourceDir);

private:
    void merge(const nlohmann::json& doc, const std::filesystem::path& baseDir, const std::string& origin);

    std::string _name;
    std::filesystem::path _sourceDir, _kitDir;
    std::map<std::string, SymbolSource> _symbols;
    std::set<std::string> _imported;
};

} // namespace assetc
