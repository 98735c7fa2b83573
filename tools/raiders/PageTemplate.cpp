#include "tools/raiders/PageTemplate.h"

#include "tools/raiders/SolutionScript.h"

namespace raiders {

namespace {

// Replaces every {{name}} of `text` by its value in `item`, else in `page`.
std::string substitute(const std::string& text, const PageTemplate::Fields& page,
                       const PageTemplate::Fields* item) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const auto open = text.find("{{", at);
        if (open == std::string::npos) break;
        const auto close = text.find("}}", open);
        if (close == std::string::npos) throw PageError("template: \"{{\" without \"}}\"");
        out += text.substr(at, open - at);
        const std::string name = text.substr(open + 2, close - open - 2);
        const PageTemplate::Fields::const_iterator none = page.end();
        auto found = item ? item->find(name) : none;
        if (!item || found == item->end()) found = page.find(name);
        if (found == page.end()) throw PageError("template: no field {{" + name + "}}");
        out += PageTemplate::escape(found->second);
        at = close + 2;
    }
    return out + text.substr(at);
}

} // namespace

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
    while (true) {
        const auto open = _text.find("{{#", at);
        if (open == std::string::npos) break;
        const auto nameEnd = _text.find("}}", open);
        if (nameEnd == std::string::npos) throw PageError("template: \"{{#\" without \"}}\"");
        const std::string name = _text.substr(open + 3, nameEnd - open - 3);
        const std::string end = "{{/" + name + "}}";
        const auto close = _text.find(end, nameEnd);
        if (close == std::string::npos) throw PageError("template: {{#" + name + "}} is not closed by " + end);
        const auto list = lists.find(name);
        if (list == lists.end()) throw PageError("template: no list {{#" + name + "}}");
        out += substitute(_text.substr(at, open - at), fields, nullptr);
        const std::string body = _text.substr(nameEnd + 2, close - nameEnd - 2);
        for (const auto& item : list->second)
            out += substitute(body, fields, &item);
        at = close + end.size();
    }
    return out + substitute(_text.substr(at), fields, nullptr);
}

} // namespace raiders
