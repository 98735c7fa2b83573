/*
 * Builds one SVG document out of several by nesting the svg element of each part inside groups. A
 * stack of open elements marks where the next part goes: opening a group pushes it, closing pops
 * it, and placing a part appends to the top. All parts share one id space in the result, so the
 * ids and references of each are renamed before it is copied in. A part that cannot be parsed, has
 * another root element or contains a style sheet throws before any of it is added.
 */
#include "tools/assetc/SvgComposer.h"

#include "tools/assetc/CompileError.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace assetc {

namespace {

constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr const char* kXlinkNamespace = "http://www.w3.org/1999/xlink";

// The element's name without a namespace prefix ("svg:rect" → "rect").
std::string localName(const pugi::xml_node& node) {
    const std::string name = node.name();
    const auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The prefix bound to XLink is each document's own choice, so any prefix counts. The size test
// rules out a bare ":href" with nothing before the colon.
bool isHref(const std::string& attribute) {
    return attribute == "href" || (attribute.size() > 5 && attribute.ends_with(":href"));
}

// Every reference "url(#id)", "url('#id')" in a value, pointed at the renamed id.
std::string renameUrls(const std::string& value, const std::string& prefix) {
    // Here from marks the start of the text not yet copied. With the prefix "p1-", "url(#a)" is
    // copied up to and including the "#", then the prefix, then "a)", which gives "url(#p1-a)". A
    // url( that does not lead to a "#" stays as it is.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = value.find("url("); at != std::string::npos; at = value.find("url(", at + 4)) {
        std::size_t hash = at + 4;
        while (hash < value.size() && (value[hash] == ' ' || value[hash] == '\'' || value[hash] == '"'))
            ++hash;
        if (hash < value.size() && value[hash] == '#') {
            out += value.substr(from, hash + 1 - from) + prefix;
            from = hash + 1;
        }
    }
    return out + value.substr(from);
}

// Gives every id below `root` the prefix and points every reference inside at the renamed ids.
// A reference to an id the part does not define is renamed too, so it still finds nothing.
void renameIds(pugi::xml_node root, const std::string& prefix, const std::string& what) {
    struct Walker : pugi::xml_tree_walker {
        const std::string& prefix;
        const std::string& what;
        Walker(const std::string& p, const std::string& w) : prefix(p), what(w) {}
        bool for_each(pugi::xml_node& node) override {
            // Text and comments carry no attributes; returning true lets the walk go on past them.
            if (node.type() != pugi::node_element) return true;
            visit(node);
            return true;
        }
        void visit(pugi::xml_node node) const {
            // A style sheet would apply to every part of the picture, not only this one.
            if (localName(node) == "style") {
                throw CompileError(what + ": has a <style> sheet; give its styles as attributes");
            }
            for (pugi::xml_attribute attribute : node.attributes()) {
                const std::string name = attribute.name();
                const std::string value = attribute.value();
                if (name == "id" || name == "xml:id") {
                    attribute.set_value((prefix + value).c_str());
                } else if (isHref(name) && value.starts_with("#")) {
                    // The "#" is cut off and put back before the prefix: "#a" becomes "#p1-a",
                    // matching the renamed id.
                    attribute.set_value(("#" + prefix + value.substr(1)).c_str());
                } else if (value.find("url(") != std::string::npos) {
                    attribute.set_value(renameUrls(value, prefix).c_str());
                }
            }
        }
    } walker(prefix, what);
    // traverse covers only the nodes below root, so the root's own attributes are handled here
    // first.
    walker.visit(root);
    root.traverse(walker);
}

} // namespace

std::string SvgComposer::number(double v) {
    // Turns rounding leftovers such as 1e-17, and negative zero, into a plain 0.
    if (std::abs(v) < 1e-9) return "0";
    std::ostringstream out;
    // Ten significant digits drop binary noise: 140.00000000000003 is written as 140.
    out.precision(10);
    out << v;
    return out.str();
}

SvgComposer::SvgComposer(Extent size, double corner) {
    pugi::xml_node root = _doc.append_child("svg");
    root.append_attribute("xmlns") = kSvgNamespace;
    root.append_attribute("xmlns:xlink") = kXlinkNamespace;
    root.append_attribute("width") = number(size.width).c_str();
    root.append_attribute("height") = number(size.height).c_str();
    root.append_attribute("viewBox") = ("0 0 " + number(size.width) + " " + number(size.height)).c_str();
    // The root is the bottom of the stack and is never popped, so back() always has an element to
    // give.
    _open.push_back(root);
    if (corner > 0) {
        // Part ids all carry a "p<n>-" prefix, so this one cannot clash with theirs.
        pugi::xml_node rect = root.append_child("defs").append_child("clipPath");
        rect.append_attribute("id") = "corner";
        // The variable moves on from the clipPath to the rect inside it.
        rect = rect.append_child("rect");
        rect.append_attribute("width") = number(size.width).c_str();
        rect.append_attribute("height") = number(size.height).c_str();
        rect.append_attribute("rx") = number(corner).c_str();
        rect.append_attribute("ry") = number(corner).c_str();
        pugi::xml_node clipped = root.append_child("g");
        clipped.append_attribute("clip-path") = "url(#corner)";
        // From here on parts land in the clipped group, so the rounded corners cut the whole
        // picture and not each part.
        _open.push_back(clipped);
    }
}

// An empty argument leaves its attribute out, so the value from the enclosing group stays in
// effect. The color is what currentColor means inside the parts.
void SvgComposer::open(const std::string& transform, const std::string& color) {
    pugi::xml_node group = _open.back().append_child("g");
    if (!transform.empty()) group.append_attribute("transform") = transform.c_str();
    if (!color.empty()) group.append_attribute("color") = color.c_str();
    _open.push_back(group);
}

void SvgComposer::close() {
    // Pair each call with an open: with a corner, the clipped group is on the stack above the root
    // as well.
    if (_open.size() > 1) _open.pop_back();
}

// The box to fill is size; ownSize is used only when the part has no viewBox.
void SvgComposer::place(const std::string& svg, Extent size, Extent ownSize, const std::string& what) {
    pugi::xml_document part;
    const pugi::xml_parse_result parsed = part.load_buffer(svg.data(), svg.size());
    if (!parsed) throw CompileError(what + ": not a readable SVG: " + parsed.description());
    pugi::xml_node root = part.document_element();
    if (localName(root) != "svg") throw CompileError(what + ": not an SVG document (no <svg> at the top)");

    // The counter rises with each part, so the same file placed twice gets two different prefixes.
    renameIds(root, "p" + std::to_string(++_parts) + "-", what);
    // Fitted into its box at (0, 0), as the part would be drawn on its own.
    for (const char* attribute : {"x", "y", "width", "height"})
        root.remove_attribute(attribute);
    // Without a viewBox the new width and height would change the part's viewport but not scale
    // its content. With ownSize as the viewBox, a 24 × 24 part in a 48 × 48 box is drawn at twice
    // its size.
    if (!root.attribute("viewBox")) {
        root.append_attribute("viewBox") =
            ("0 0 " + number(ownSize.width) + " " + number(ownSize.height)).c_str();
    }
    root.append_attribute("width") = number(size.width).c_str();
    root.append_attribute("height") = number(size.height).c_str();
    // The copy belongs to the composed document and so outlives part, which is destroyed on
    // return.
    _open.back().append_copy(root);
}

std::string SvgComposer::text() const {
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, so the white space inside text elements is
    // not altered.
    _doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

} // namespace assetc
