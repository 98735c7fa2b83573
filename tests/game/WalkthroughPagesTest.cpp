// Every level of the game has its walkthrough page in the package, drawn from its solution
// script, and every picture the page shows is there.
#include "GameTestSupport.h"
#include "game/level/Include.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>

namespace fs = std::filesystem;

TEST(WalkthroughPages, EveryLevelOfTheCatalogueHasAGeneratedPageWithItsPictures) {
    auto catalogue = game_test::shippedCatalogue();
    ASSERT_TRUE(catalogue);
    const fs::path scripts = fs::path(WUGO_DATA_DIR).parent_path() / "raiders";
    const fs::path pages = fs::path(WUGO_ASSET_DIR) / "raiders";
    int number = 0, checked = 0;
    for (auto row : catalogue->child("levels").children("level")) {
        // Counted before the skip below, so a page's number is the level's place in the whole
        // catalogue: with row 3 not built, row 4 still needs 4.html.
        ++number;
        const std::string tag = row.attribute("class").as_string();
        if (!wugo::Include::has(tag)) continue; // not built yet
        ++checked;
        EXPECT_TRUE(fs::exists(scripts / (tag + ".play"))) << tag << " has no solution script";
        const fs::path page = pages / (std::to_string(number) + ".html");
        std::ifstream in(page);
        // A missing page ends the whole test here, leaving later levels unchecked; the EXPECT
        // checks let the loop go on.
        ASSERT_TRUE(in) << tag << ": no page " << page;
        const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(html.find(row.attribute("name").as_string()), std::string::npos) << page;
        // Group 1 is the path between the double quotes, taken relative to the pages folder. The
        // iterators refer to this regex and to html, so both must be named objects that outlive
        // the loop.
        const std::regex source("src=\"([^\"]+)\"");
        int pictures = 0;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), source); it != std::sregex_iterator(); ++it) {
            ++pictures;
            EXPECT_TRUE(fs::exists(pages / (*it)[1].str())) << page << " shows the missing " << (*it)[1];
        }
        EXPECT_GE(pictures, 3) << page << ": the opening, a step and the win";
    }
    // Without this, a registry matching no catalogue row would skip every level and pass.
    EXPECT_GT(checked, 0);
}
