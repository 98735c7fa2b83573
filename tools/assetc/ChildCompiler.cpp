/*
 * Turns the JSON description of a child into a ChildState and checks it on the way, throwing
 * CompileError with the caller's `where` in front. Everything goes through apply, which writes
 * only what the source gives onto an existing state. A sprite or skin child starts from a fresh
 * state and becomes a record at once, while a clip passes the same state through key after key, so
 * values carry over. The symbol map is held by reference and must outlive the compiler.
 */
#include "tools/assetc/ChildCompiler.h"

#include "tools/assetc/CompileError.h"
#include "tools/assetc/SourceCheck.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace assetc {

namespace {

constexpr std::array<std::string_view, 8> kBlendModes = {"auto",     "none",   "normal", "add",
                                                         "multiply", "screen", "erase",  "below"};
constexpr std::array<std::string_view, 3> kAlignments = {"left", "center", "right"};
// These keys must also stand in kChildKeys, or apply rejects them as unknown before it looks at
// the child's kind.
constexpr std::array<std::string_view, 6> kTextKeys = {"size", "color", "font", "align", "bold", "italic"};

template <std::size_t N> bool oneOf(const std::array<std::string_view, N>& list, const std::string& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The shape is checked first because stoul alone would accept signs, spaces and trailing text.
// "#FF8000" gives 0xFF8000, with red in the high byte.
std::uint32_t parseColor(const std::string& text, const std::string& where) {
    const bool shaped =
        text.size() == 7 && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); });
    if (!shaped) throw CompileError(where + ": \"color\" must be \"#RRGGBB\", not \"" + text + "\"");
    return static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
}

} // namespace

// Each read passes the state's current value as its fallback, which is how a missing key leaves a
// property alone. The state is changed as the checks proceed, so after a throw it may be half
// updated and must not be used.
void ChildCompiler::apply(const nlohmann::json& source, ChildState& s, const std::string& where,
                          std::initializer_list<std::string_view> extraKeys) const {
    SourceCheck::object(source, where);
    static constexpr std::array<std::string_view, 23> kChildKeys = {
        "use",      "text",  "name",  "x",     "y",       "scale", "scaleX", "scaleY",
        "rotation", "skewX", "skewY", "alpha", "visible", "blend", "blur",   "width",
        "height",   "size",  "color", "font",  "align",   "bold",  "italic"};
    // Unknown keys are refused before anything is read, so a misspelt property stops the build
    // instead of being ignored. Extra keys are only let through here; reading and checking them is
    // up to the caller.
    for (const auto& [key, unused] : source.items()) {
        const bool known = oneOf(kChildKeys, key) || std::find(extraKeys.begin(), extraKeys.end(),
                                                               std::string_view(key)) != extraKeys.end();
        if (!known) throw CompileError(where + ": unknown key \"" + key + "\"");
    }

    if (source.contains("use") && source.contains("text")) {
        throw CompileError(where + ": give either \"use\" or \"text\", not both");
    }
    // Taken before "use" or "text" can replace the kind, so that the box size is reset only on a
    // real change of kind.
    const std::string previousKind = s.kind;
    if (source.contains("use")) {
        const std::string use = SourceCheck::string(source, "use", "", where);
        auto it = _symbols.find(use);
        if (it == _symbols.end()) throw CompileError(where + ": uses " + use + ", which does not exist");
        s.kind = it->second.kind;
        s.symbol = use;
    } else if (source.contains("text")) {
        s.kind = "text";
        s.symbol = SourceCheck::string(source, "text", "", where);
    }
    // A later clip key may leave out both "use" and "text", since the kind is carried over; a
    // fresh state has none and must be given one.
    if (s.kind.empty()) throw CompileError(where + ": names nothing to show: give \"use\" or \"text\"");
    // A box size means something else for a text field than for a scale-9: start again.
    if (s.kind != previousKind) s.width = s.height = -1;

    // The kind is settled by now, whether given here or carried over, so a key that holds only
    // "bold" is still refused when its layer shows a picture.
    const bool isText = s.kind == "text", isScale9 = s.kind == "s9";
    for (std::string_view key : kTextKeys) {
        if (!isText && source.contains(key)) {
            throw CompileError(where + ": \"" + std::string(key) + "\" applies to text fields only");
        }
    }
    if (!isText && !isScale9 && (source.contains("width") || source.contains("height"))) {
        throw CompileError(where +
                           ": \"width\" and \"height\" apply to s9_ and text children only; use scale");
    }
    if (source.contains("scale") && (source.contains("scaleX") || source.contains("scaleY"))) {
        throw CompileError(where + ": give \"scale\" or \"scaleX\"/\"scaleY\", not both");
    }

    s.name = SourceCheck::string(source, "name", s.name, where);
    s.x = SourceCheck::number(source, "x", s.x, where);
    s.y = SourceCheck::number(source, "y", s.y, where);
    // Sets both axes at once. The two reads below then find no key of their own, because the mix
    // was refused above, and fall back to this value: "scale" 2 leaves both axes at 2.
    if (source.contains("scale")) s.scaleX = s.scaleY = SourceCheck::number(source, "scale", 1, where);
    s.scaleX = SourceCheck::number(source, "scaleX", s.scaleX, where);
    s.scaleY = SourceCheck::number(source, "scaleY", s.scaleY, where);
    s.rotation = SourceCheck::number(source, "rotation", s.rotation, where);
    s.skewX = SourceCheck::number(source, "skewX", s.skewX, where);
    s.skewY = SourceCheck::number(source, "skewY", s.skewY, where);
    s.alpha = SourceCheck::number(source, "alpha", s.alpha, where);
    // Checked on the authored value. A tween may still overshoot this range between keys, which
    // record() clamps.
    if (s.alpha < 0 || s.alpha > 1) throw CompileError(where + ": \"alpha\" must be between 0 and 1");
    s.visible = SourceCheck::boolean(source, "visible", s.visible, where);
    s.blend = SourceCheck::string(source, "blend", s.blend, where);
    // An empty blend means none was given and is not looked up in the list.
    if (!s.blend.empty() && !oneOf(kBlendModes, s.blend)) {
        throw CompileError(where + ": unknown blend mode \"" + s.blend + "\"");
    }
    // Both axes are read as one pair, so a source cannot change one and inherit the other.
    const auto blur = SourceCheck::numbers<2>(source, "blur", {s.blurX, s.blurY}, where);
    if (blur[0] < 0 || blur[1] < 0) throw CompileError(where + ": \"blur\" must not be negative");
    s.blurX = blur[0];
    s.blurY = blur[1];
    s.width = SourceCheck::number(source, "width", s.width, where);
    s.height = SourceCheck::number(source, "height", s.height, where);

    // Text properties are read for text fields only, but stay in the state: a layer that shows a
    // text, then a picture, then a text again gets its earlier font and colour back.
    if (isText) {
        s.size = SourceCheck::number(source, "size", s.size, where);
        if (source.contains("color"))
            s.color = parseColor(SourceCheck::string(source, "color", "", where), where);
        s.font = SourceCheck::string(source, "font", s.font, where);
        s.align = SourceCheck::string(source, "align", s.align, where);
        if (!oneOf(kAlignments, s.align))
            throw CompileError(where + ": unknown alignment \"" + s.align + "\"");
        s.bold = SourceCheck::boolean(source, "bold", s.bold, where);
        s.italic = SourceCheck::boolean(source, "italic", s.italic, where);
        // The box starts at -1 and has no default, so the first text key must give both sides;
        // later keys of the same kind inherit them.
        if (s.width <= 0 || s.height <= 0)
            throw CompileError(where + ": a text field needs a width and a height");
        if (s.size <= 0) throw CompileError(where + ": \"size\" must be positive");
    }
    if (isScale9) {
        // The symbol was found in the map when the kind became "s9", so at() finds it again as
        // long as the state was filled from the same map.
        const SymbolInfo& info = _symbols.at(s.symbol);
        // Only a negative size takes the picture's own. The result is stored in the state, so
        // tweens run between real sizes and never from the -1 marker.
        if (s.width < 0) s.width = info.width;
        if (s.height < 0) s.height = info.height;
        // The runtime does not scale a scale-9: its scale goes into its size, which cannot mirror.
        if (s.scaleX < 0 || s.scaleY < 0) throw CompileError(where + ": a scale-9 cannot be mirrored");
    }
}

// Starts from the defaults, so nothing leaks from one child to the next. The child is fully
// checked before its visibility is looked at, so a mistake in a hidden child still stops the
// build.
std::optional<nlohmann::json> ChildCompiler::compile(const nlohmann::json& source,
                                                     const std::string& where) const {
    ChildState state;
    apply(source, state, where);
    if (!state.visible) return std::nullopt;
    return state.record();
}

nlohmann::json ChildCompiler::compileList(const nlohmann::json& sources, const std::string& where) const {
    if (!sources.is_array()) throw CompileError(where + ": must be an array of children");
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Children are numbered from 1 by their place in the source, hidden ones included, so an
        // error about child 3 points at the third entry even when the second yields no record.
        if (auto record = compile(sources[i], where + " child " + std::to_string(i + 1))) {
            out.push_back(std::move(*record));
        }
    }
    return out;
}

} // namespace assetc
