/*
 * Checks how solution text is split into an opening, steps, a win and pitfalls, and which scripts
 * are refused. Commands belong to the section above them, and those before the first step form the
 * opening. Sections and commands keep their line number in the text, so later errors can point to
 * it.
 */
#include "ExpectPageError.h"
#include "tools/raiders/SolutionScript.h"

#include <gtest/gtest.h>

namespace raiders {
namespace {

const char* kGood = R"(# a comment
until curtain=idle max 5
## step 拖出冰淇淋。
drag icecream 11 0 1

seconds 0.5
## step 点一下冰淇淋。
tap icecream
## win 飞走啦！
seconds 1
## pitfall 别摸白马。
## pitfall 别点乐乐。
)";

TEST(SolutionScript, SplitsTheScriptIntoOpeningStepsWinAndPitfalls) {
    const auto s = SolutionScript::parse(kGood);
    ASSERT_EQ(s.opening.size(), 1u);
    EXPECT_EQ(s.opening[0].number, 2);
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].caption, "拖出冰淇淋。");
    EXPECT_EQ(s.steps[0].line, 3);
    ASSERT_EQ(s.steps[0].commands.size(), 2u);
    EXPECT_EQ(s.steps[0].commands[1].text, "seconds 0.5");
    EXPECT_EQ(s.steps[0].commands[1].number, 6);
    EXPECT_EQ(s.steps[1].commands.size(), 1u);
    EXPECT_EQ(s.win.caption, "飞走啦！");
    ASSERT_EQ(s.win.commands.size(), 1u);
    EXPECT_EQ(s.pitfalls, (std::vector<std::string>{"别摸白马。", "别点乐乐。"}));
}

TEST(SolutionScript, RejectsWhatThePageCannotBeMadeOf) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"## step a\ntap x\n## win b\n", "no \"## pitfall\""},
        {"## step a\ntap x\n## pitfall c\n", "no \"## win\""},
        {"tap x\n## win b\n## pitfall c\n", "line 2: the win comes before any step"},
        {"## step a\n## win b\n## step d\n## pitfall c\n", "line 3: \"## step\" after the win"},
        {"## step a\n## win b\n## win d\n## pitfall c\n", "line 3: \"## win\" after the win"},
        {"## step a\n## hint b\n", "line 2: unknown directive \"## hint\""},
        {"## step\n", "line 1: \"## step\" needs its text"},
        {"## step a\n## pitfall c\ntap x\n## win b\n", "line 3: a command after a pitfall belongs to no step"},
        {"## step a\nscreenshot a.png\n", "line 2: screenshot belongs to the page build"},
        {"## step a\nquit\n", "line 2: quit belongs to the page build"},
        {"", "no \"## step\""},
    };
    for (const auto& c : cases)
        expectPageError([&] { SolutionScript::parse(c.script); }, c.message, c.script);
}

TEST(SolutionScript, TakesCarriageReturnsAndIndentedDirectives) {
    // Every line ends in \r\n here. A \r left in place would end up in the caption, the command
    // and the pitfall, and these comparisons would fail.
    const auto s = SolutionScript::parse("  ## step a\r\ntap x\r\n## win b\r\n## pitfall c\r\n");
    EXPECT_EQ(s.steps[0].caption, "a");
    EXPECT_EQ(s.steps[0].commands[0].text, "tap x");
    EXPECT_EQ(s.pitfalls[0], "c");
}

} // namespace
} // namespace raiders
