#pragma once

#include <map>
#include <string>
#include <vector>

namespace raiders {

// The one page template of every level: {{name}} is a field, HTML-escaped when filled;
// {{#list}}...{{/list}} repeats its text for each item of the list, whose fields it may use
// besides the page's. A name the page does not give, or a block left open, is a fault.
class PageTemplate {
public:
    using Fields = std::map<std::string, std::string>;
    using Lists = std::map<std::string, std::vector<Fields>>;

    explicit PageTemplate(std::string text) : _text(std::move(text)) {}

    // Throws PageError naming the unknown field or the open block.
    std::string fill(const Fields& fields, const Lists& lists) const;

    static std::string escape(const std::string& text);

private:
    std::string _text;
};

} // namespace raiders
