#pragma once

#include <string>
#include <vector>

namespace engine {

class SymbolLibrary;

// What game code relies on in one library: symbols, and for each the clip labels, the least
// number of frames, frame numbers (0-based) and the instance names of children (of a sprite, a
// button skin, or any frame of a clip). A declaration adds itself to a registry, so one test
// can check every declaration of the game against the built package:
//
//   static const engine::SymbolRequirements kNeeds("GameSceneHorse", {
//       {.symbol = "mc_horse", .labels = {"idle", "spit"}, .minFrames = 40},
//       {.symbol = "spr_game", .children = {"horse", "apple"}},
//   });
class SymbolRequirements {
public:
    // Default member initialisers let declarations name only the fields they need.
    struct Symbol {
        std::string symbol = {};
        std::vector<std::string> labels = {};
        int minFrames = 0;
        std::vector<int> frames = {};
        std::vector<std::string> children = {};
    };

    SymbolRequirements(std::string library, std::vector<Symbol> symbols);
    ~SymbolRequirements();
    SymbolRequirements(const SymbolRequirements&) = delete;
    SymbolRequirements& operator=(const SymbolRequirements&) = delete;

    const std::string& library() const { return _library; }
    const std::vector<Symbol>& symbols() const { return _symbols; }

    // Readable problems, empty when the library has everything:
    // "GameSceneHorse: mc_horse has no label 'spit'".
    std::vector<std::string> check(const SymbolLibrary& library) const;

    // Every declaration that exists now, in the order they were made.
    static const std::vector<const SymbolRequirements*>& all();

private:
    std::string _library;
    std::vector<Symbol> _symbols;
};

} // namespace engine
