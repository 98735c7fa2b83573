#pragma once
// The level registry: every level class, creatable by its full name "game.level." + class name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wugo {

class LevelRef;

class Include {
public:
    using Factory = std::function<std::shared_ptr<LevelRef>()>;
    struct Entry {
        std::string className;
        Factory make;
    };

    // The registered classes, in registry order (a class may be listed more than once).
    static const std::vector<Entry>& CLASS();
    static bool has(const std::string& className);
    // A new level of that full name ("game.level.GameSceneHorse"), or null (logged) when the
    // registry does not know it.
    static std::shared_ptr<LevelRef> create(const std::string& fullName);
};

} // namespace wugo
