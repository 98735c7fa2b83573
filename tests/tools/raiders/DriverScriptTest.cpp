/*
 * Checks the command text that plays a level's solution and takes pictures on the way, and how a
 * stopped run is traced back to the script. Both directions rest on the same order: one picture
 * for the opening, one after each step and one after the win. The number of pictures already taken
 * therefore tells which section was running.
 */
#include "tools/raiders/DriverScript.h"

#include <gtest/gtest.h>

namespace raiders {
namespace {

const SolutionScript kScript = SolutionScript::parse(R"(## step 拖出冰淇淋。
drag icecream 11 0 1
## step 点一下冰淇淋。
tap icecream
seconds 1
## win 飞走啦！
seconds 1
## pitfall 别摸白马。
)");
const Level kLevel{1, "GameSceneHorse", "独角兽", "寻找梦幻中的独角兽"};

TEST(DriverScript, StartsTheLevelAndTakesAPictureAfterEachSectionBeforeTheWinIsChecked) {
    const DriverScript d(kScript, "GameSceneHorse");
    EXPECT_EQ(d.pictures(), (std::vector<std::string>{"0.png", "1.png", "2.png", "win.png"}));
    const std::string text = d.text();
    // This gives the first place where the text occurs with a line end after it. "seconds 1" is in
    // the script twice, and the position found is the one in step 2.
    const auto at = [&](const std::string& line) { return text.find(line + "\n"); };
    EXPECT_LT(at("startgame GameSceneHorse"), at("screenshot 0.png"));
    EXPECT_LT(at("screenshot 0.png"), at("drag icecream 11 0 1"));
    EXPECT_LT(at("drag icecream 11 0 1"), at("screenshot 1.png"));
    EXPECT_LT(at("seconds 1"), at("screenshot 2.png"));
    EXPECT_LT(at("screenshot win.png"), at("expect gameState \"gameWin\""));
    EXPECT_EQ(text.substr(text.size() - 6), "state\n");
}

TEST(DriverScript, NamesTheSectionAndTheLineARunStoppedAt) {
    const DriverScript d(kScript, "GameSceneHorse");
    const std::string level = "level 1 独角兽 (GameSceneHorse), ";
    const struct {
        std::size_t pictures;
        const char* cmd;
        std::string message;
    } cases[] = {
        {0, "until top=GameState max 600", level + "the opening: the level did not start (why)"},
        {1, "drag icecream 11 0 1", level + "step 1 \"拖出冰淇淋。\", line 2 \"drag icecream 11 0 1\": why"},
        {2, "seconds 1", level + "step 2 \"点一下冰淇淋。\", line 5 \"seconds 1\": why"},
        {2, "expect gameState \"\"", level + "step 2 \"点一下冰淇淋。\": the level ended during the step (why)"},
        {3, "seconds 1", level + "the win \"飞走啦！\", line 7 \"seconds 1\": why"},
        {4, "expect gameState \"gameWin\"", level + "the win \"飞走啦！\": the level was not won (why)"},
        {2, "", level + "step 2 \"点一下冰淇淋。\": why"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.describeFailure(kScript, kLevel, c.pictures, c.cmd, "why"), c.message) << c.cmd;
}

} // namespace
} // namespace raiders
