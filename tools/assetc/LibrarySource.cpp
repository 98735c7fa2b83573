/*
 * Gathers symbol definitions from a library's own document and the kit groups it imports into one
 * map sorted by name. load() parses the file and fromJson() sets the folders; both lead to
 * merge(), which takes in one document and calls itself for each group named there, so groups can
 * import further groups. _symbols exposes a name defined in two documents, and _imported keeps a
 * group from being read again. Lookups by name or kind then work on that map alone.
 */
#include "tools/assetc/LibrarySource.h"

#include "tools/assetc/CompileError.h"
#include "tools/assetc/SourceCheck.h"

#include <algorithm>
#include <cctype>

namespace assetc {

namespace {

// Ties a top-level key of the document to its symbol kind and to the word used for it in messages.
struct Table {
    const char* key;
    SymbolKind kind;
    const char* what;
};
// A new kind needs a row here, a case in prefix() and its key in the list merge() accepts.
constexpr Table kTables[] = {
    {"parts", SymbolKind::Part, "part"},       {"sprites", SymbolKind::Sprite, "sprite"},
    {"buttons", SymbolKind::Button, "button"}, {"scale9", SymbolKind::Scale9, "scale-9"},
    {"clips", SymbolKind::Clip, "clip"},
};

} // namespace

// Works on the path text alone, without touching the disk. "a/b/../Lib/" becomes "a/Lib/", whose
// file name is empty, so the parent step yields "Lib".
std::string LibrarySource::nameOf(const std::filesystem::path& sourceDir) {
    std::filesystem::path p = sourceDir.lexically_normal();
    if (p.filename().empty()) p = p.parent_path(); // "Lib/"
    return p.filename().string();
}

// No prefix is the start of another, so symbols of different kinds cannot share a name. The final
// return only serves values outside the enum.
const char* LibrarySource::prefix(SymbolKind kind) {
    switch (kind) {
    case SymbolKind::Part:
        return "img_";
    case SymbolKind::Sprite:
        return "spr_";
    case SymbolKind::Button:
        return "btn_";
    case SymbolKind::Scale9:
        return "s9_";
    case SymbolKind::Clip:
        return "mc_";
    }
    return "";
}

LibrarySource LibrarySource::load(const std::filesystem::path& sourceDir,
                                  const std::filesystem::path& kitDir) {
    const nlohmann::json doc = SourceCheck::readFile(sourceDir / "library.json", "library.json");
    return fromJson(nameOf(sourceDir), doc, sourceDir, kitDir);
}

LibrarySource LibrarySource::fromJson(const std::string& name, const nlohmann::json& doc,
                                      const std::filesystem::path& sourceDir,
                                      const std::filesystem::path& kitDir) {
    LibrarySource lib;
    lib._name = name;
    lib._sourceDir = sourceDir;
    lib._kitDir = kitDir;
    lib.merge(doc, sourceDir, "library.json");
    return lib;
}

void LibrarySource::merge(const nlohmann::json& doc, const std::filesystem::path& baseDir,
                          const std::string& origin) {
    // The library's document and a group's symbols.json pass through this same check, so both take
    // the same keys.
    SourceCheck::keys(doc, {"import", "parts", "sprites", "buttons", "scale9", "clips"}, origin);

    for (const Table& table : kTables) {
        auto it = doc.find(table.key);
        if (it == doc.end()) continue;
        SourceCheck::object(*it, origin + ": \"" + table.key + "\"");
        for (const auto& [name, definition] : it->items()) {
            if (!name.starts_with(prefix(table.kind))) {
                throw CompileError(std::string(table.what) + " " + name + ": its name must start with " +
                                   prefix(table.kind));
            }
            // Names become file names (big_images/<name>.png) and XML attributes.
            const bool plain = std::all_of(name.begin(), name.end(), [](unsigned char ch) {
                // The unsigned char parameter matters: std::isalnum is undefined for negative
                // values, which bytes of non-ASCII text can be where char is signed.
                return std::isalnum(ch) || ch == '_' || ch == '-';
            });
            if (!plain) {
                throw CompileError(std::string(table.what) + " " + name +
                                   ": a name may hold only letters, digits, \"_\" and \"-\"");
            }
            // A library cannot override a kit symbol by redefining it; a clash is an error that
            // names both origins.
            if (auto previous = _symbols.find(name); previous != _symbols.end()) {
                throw CompileError(name + " is defined twice (" + previous->second.origin + " and " + origin +
                                   ")");
            }
            _symbols[name] = SymbolSource{table.kind, definition, baseDir, origin};
        }
    }

    // Imports follow the document's own symbols, so in a clash between the two the importing
    // document is the one named first.
    auto imports = doc.find("import");
    if (imports == doc.end()) return;
    if (!imports->is_array()) throw CompileError(origin + ": \"import\" must be an array of kit group names");
    for (const nlohmann::json& entry : *imports) {
        if (!entry.is_string())
            throw CompileError(origin + ": \"import\" must be an array of kit group names");
        const std::string group = entry.get<std::string>();
        // Keeps a group to one folder name below the kit: a slash would reach a nested folder,
        // ".." could lead out, and an empty name would mean the kit folder itself.
        if (group.empty() || group.find('/') != std::string::npos || group.find("..") != std::string::npos) {
            throw CompileError("import " + group + ": not a kit group name");
        }
        // A group two others import is merged once.
        if (!_imported.insert(group).second) continue;
        // The group was noted as imported before its file is read, which also ends circular
        // imports: a imports b, b imports a, and the second a is skipped.
        const std::filesystem::path groupDir = _kitDir / group;
        const std::filesystem::path file = groupDir / "symbols.json";
        if (!std::filesystem::is_regular_file(file)) {
            throw CompileError("import " + group + ": no file " + file.string());
        }
        const std::string groupOrigin = "kit group " + group;
        // Passing groupDir as the base makes the group's "svg" paths relative to its own folder.
        merge(SourceCheck::readFile(file, groupOrigin + " symbols.json"), groupDir, groupOrigin);
    }
}

// Gives null for an unknown name. The pointer refers into this object's map, so it must not
// outlive the object.
const SymbolSource* LibrarySource::find(const std::string& name) const {
    auto it = _symbols.find(name);
    return it == _symbols.end() ? nullptr : &it->second;
}

std::vector<std::string> LibrarySource::names(SymbolKind kind) const {
    std::vector<std::string> out;
    for (const auto& [name, symbol] : _symbols) {
        if (symbol.kind == kind) out.push_back(name);
    }
    return out;
}

} // namespace assetc
