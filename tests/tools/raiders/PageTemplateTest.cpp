/*
 * Checks the filling of page templates: single fields, repeated lists, escaping, and the errors
 * for text that cannot be filled. Each test builds a template from a string, fills it with fields
 * and lists and compares the whole output.
 */
#include "ExpectPageError.h"
#include "tools/raiders/PageTemplate.h"

#include <gtest/gtest.h>

namespace raiders {
namespace {

TEST(PageTemplate, FillsFieldsAndRepeatsListsWithTheirItemsFields) {
    const PageTemplate page("<h1>{{title}}</h1>{{#steps}}<p>{{step}}. {{caption}} ({{title}})</p>{{/steps}}<i>{{n}}</i>");
    // The title is set only among the page's fields, yet it is used inside the list, so a name
    // that an item lacks is looked up outside it.
    const std::string html =
        page.fill({{"title", "独角兽"}, {"n", "1"}},
                  {{"steps", {{{"step", "1"}, {"caption", "拖"}}, {{"step", "2"}, {"caption", "点"}}}}});
    EXPECT_EQ(html, "<h1>独角兽</h1><p>1. 拖 (独角兽)</p><p>2. 点 (独角兽)</p><i>1</i>");
}

TEST(PageTemplate, EscapesWhatItFillsIn) {
    const PageTemplate page("<p title=\"{{a}}\">{{a}}</p>");
    // The ampersand of the input must become &amp; once, while those of the new entities stay as
    // they are. Quotes are escaped too, because the same field fills an attribute.
    EXPECT_EQ(page.fill({{"a", "<b>\"A&B\"</b>"}}, {}),
              "<p title=\"&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;\">&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;</p>");
}

TEST(PageTemplate, AnEmptyListLeavesNothing) {
    EXPECT_EQ(PageTemplate("a{{#x}}[{{v}}]{{/x}}b").fill({}, {{"x", {}}}), "ab");
}

TEST(PageTemplate, NamesWhatItCannotFill) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{{nope}}", "no field {{nope}}"},
        {"{{#steps}}{{nope}}{{/steps}}", "no field {{nope}}"},
        {"{{#steps}}x", "{{#steps}} is not closed by {{/steps}}"},
        {"{{#other}}x{{/other}}", "no list {{#other}}"},
        {"{{title", "\"{{\" without \"}}\""},
    };
    // Building and filling both happen inside the call, so a case passes whichever of the two
    // throws. The list has one item, so that its body really is filled and the unknown field in it
    // is met.
    for (const auto& c : cases)
        expectPageError([&] { PageTemplate(c.text).fill({{"title", "t"}}, {{"steps", {{{"step", "1"}}}}}); },
                        c.message, c.text);
}

} // namespace
} // namespace raiders
