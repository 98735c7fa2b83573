/*
 * Fills a text template in two layers. The outer pass finds list blocks and cuts the text at them;
 * the inner one replaces the fields of each piece, once for the text between blocks and once per
 * item for a block's body. Both find their tags with the same search and build the result strictly
 * from left to right.
 */
#include "tools/raiders/PageTemplate.h"

#include "tools/raiders/SolutionScript.h"

namespace raiders {

namespace {

// The next "{{<opener>name}}" of `text` from `at`: where it begins and ends, and its name.
struct Tag {
    std::size_t begin = std::string::npos, end = 0;
    std::string name;
};
// Leaves begin at npos when there is no further tag. For "{{#steps}}" at 0 with opener "#", "}}"
// is found at 8, so the name is the 5 characters from 3 and end is 10.
Tag nextTag(const std::string& text, const std::string& opener, std::size_t at) {
    Tag tag;
    const auto open = text.find("{{" + opener, at);
    if (open == std::string::npos) return tag;
    const auto close = text.find("}}", open);
    if (close == std::string::npos) throw PageError("template: \"{{" + opener + "\" without \"}}\"");
    tag.begin = open;
    tag.end = close + 2;
    tag.name = text.substr(open + 2 + opener.size(), close - open - 2 - opener.size());
    return tag;
}

// Replaces every {{name}} of `text` by its value in `item`, else in `page`.
std::string substitute(const std::string& text, const PageTemplate::Fields& page,
                       const PageTemplate::Fields* item) {
    std::string out;
    std::size_t at = 0;
    // The search goes on behind the tag in the template, not in the output, so a value that itself
    // contains "{{" is not expanded.
    for (Tag tag; (tag = nextTag(text, "", at)).begin != std::string::npos; at = tag.end) {
        out += text.substr(at, tag.begin - at);
        auto found = item ? item->find(tag.name) : page.end();
        // An item's field hides the page's field of the same name.
        if (!item || found == item->end()) found = page.find(tag.name);
        if (found == page.end()) throw PageError("template: no field {{" + tag.name + "}}");
        out += PageTemplate::escape(found->second);
    }
    return out + text.substr(at);
}

} // namespace

// Single quotes pass unchanged, so an attribute holding a field needs double quotes.
std::string PageTemplate::escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string PageTemplate::fill(const Fields& fields, const Lists& lists) const {
    std::string out;
    std::size_t at = 0;
    for (Tag tag; (tag = nextTag(_text, "#", at)).begin != std::string::npos;) {
        const std::string end = "{{/" + tag.name + "}}";
        // The first matching end tag closes the block. Blocks do not nest: within a body,
        // "{{#other}}" is looked up as a field named "#other" and reported as unknown.
        const auto close = _text.find(end, tag.end);
        if (close == std::string::npos) throw PageError("template: {{#" + tag.name + "}} is not closed by " + end);
        const auto list = lists.find(tag.name);
        if (list == lists.end()) throw PageError("template: no list {{#" + tag.name + "}}");
        out += substitute(_text.substr(at, tag.begin - at), fields, nullptr);
        const std::string body = _text.substr(tag.end, close - tag.end);
        // An empty list drops the block, but the list must still be present in `lists`.
        for (const auto& item : list->second)
            out += substitute(body, fields, &item);
        at = close + end.size();
    }
    return out + substitute(_text.substr(at), fields, nullptr);
}

} // namespace raiders
