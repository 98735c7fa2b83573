#pragma once

#include "engine/assets/ChildRecord.h"
#include "engine/assets/ClipData.h"
#include "engine/display/Geometry.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// The parsed symbol data of one library (the JSON inside a `.bytes` file): image pivots,
// sprites and button skins as child records, scale-9 grids, clips, and the tables the runtime
// only needs to know the names of.
class SymbolData {
public:
    struct ButtonSkins {
        std::vector<ChildRecord> up, down;
    };

    // Parses the JSON text. A syntax error gives nullopt with the reason in `error`; parts of
    // the right syntax but the wrong shape (a table that is not an object, a record with a
    // string where a number belongs) are left out, each named in `problems`.
    static std::optional<SymbolData> parse(std::string_view json, std::string& error,
                                           std::vector<std::string>& problems);

    const Point* imagePivot(std::string_view name) const;
    const std::vector<ChildRecord>* sprite(std::string_view name) const;
    const ButtonSkins* button(std::string_view name) const;
    const Rectangle* scale9Grid(std::string_view name) const;
    // From "mc", then from "bdc".
    std::shared_ptr<const ClipData> clip(std::string_view name) const;

    // Whether the table of that kind key has the name ("mc" also searches "bdc").
    bool has(std::string_view kind, std::string_view name) const;
    // The names in the table of that kind key, sorted ("mc" includes "bdc").
    std::vector<std::string> names(std::string_view kind) const;
    bool empty() const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Leaves out every sprite, button and clip that contains itself, directly or not.
    void removeCycles(std::vector<std::string>& problems);

    template <class T> using Table = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

    Table<Point> _images;
    Table<std::vector<ChildRecord>> _sprites;
    Table<ButtonSkins> _buttons;
    Table<Rectangle> _scale9;
    Table<std::shared_ptr<const ClipData>> _clips; // "mc"
    Table<std::shared_ptr<const ClipData>> _bdc;
    // Tables whose content the runtime does not use; kept by name for has() and names().
    std::map<std::string, std::vector<std::string>, std::less<>> _otherNames;
};

} // namespace engine
