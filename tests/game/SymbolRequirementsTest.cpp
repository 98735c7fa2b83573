// Every clip label, frame and instance name the game's code relies on exists in the built art.
#include "engine/assets/SymbolLibrary.h"
#include "engine/assets/SymbolRequirements.h"
#include "game/level/Include.h"

#include <gtest/gtest.h>
#include <map>

TEST(SymbolRequirements, TheBuiltPackageHasEverythingTheCodeAsksFor) {
    // The registry names every level, so every level's declarations are part of this program.
    ASSERT_FALSE(wugo::Include::CLASS().empty());
    std::map<std::string, std::shared_ptr<engine::SymbolLibrary>> libraries;
    ASSERT_FALSE(engine::SymbolRequirements::all().empty());
    for (const auto* needs : engine::SymbolRequirements::all()) {
        auto& library = libraries[needs->library()];
        if (!library) library = engine::SymbolLibrary::loadFolder(WUGO_ASSET_DIR, needs->library(), 60);
        ASSERT_TRUE(library) << needs->library();
        for (const auto& problem : needs->check(*library))
            ADD_FAILURE() << problem;
    }
}
