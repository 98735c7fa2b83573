/*
 * Turns the JSON text of a symbol library into typed tables and answers lookups by kind and name.
 * Parsing goes in three stages: DocumentBuilder builds the JSON tree, the read functions convert
 * it table by table, and removeCycles drops symbols that would contain themselves. A fault of the
 * whole document ends the parse with an error, while a fault in a single entry is added to the
 * problems list and the rest is kept. The position of a record's filters is known both to the tree
 * builder and to readRecord, and the two must agree.
 */
#include "engine/assets/SymbolData.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <unordered_set>

namespace engine {

namespace {

using Json = nlohmann::json;

constexpr double kDegrees = std::numbers::pi / 180;

// Reads the fields of one array, remembering the first index of the wrong type. Null and
// missing fields take their default.
class Fields {
public:
    explicit Fields(const Json& array) : _a(array) {}

    // Past the end and null look the same to callers, so a record may stop early or leave gaps.
    const Json* at(std::size_t i) const { return i < _a.size() && !_a[i].is_null() ? &_a[i] : nullptr; }
    double number(std::size_t i, double fallback) {
        const Json* v = at(i);
        if (!v) return fallback;
        if (!v->is_number()) return fail(i), fallback;
        double d = v->get<double>();
        // The comma expression notes the failure and still yields a usable value, so reading goes
        // on and the record is judged once at the end.
        return std::isfinite(d) ? d : (fail(i), fallback);
    }
    std::string string(std::size_t i) {
        const Json* v = at(i);
        if (!v) return {};
        if (!v->is_string()) return fail(i), std::string();
        return v->get<std::string>();
    }
    bool flag(std::size_t i) {
        const Json* v = at(i);
        if (!v) return false;
        if (v->is_boolean()) return v->get<bool>();
        if (v->is_number()) return v->get<double>() != 0;
        return fail(i), false;
    }
    void fail(std::size_t i) {
        // Later failures do not overwrite the first, which is the one that gets reported.
        if (_bad < 0) _bad = static_cast<int>(i);
    }
    int badIndex() const { return _bad; }

private:
    // A reference, not a copy: the array must outlive this object.
    const Json& _a;
    int _bad = -1;
};

bool toInt(const Json& v, int& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. The range has to be checked before the cast, which is undefined for values that
    // do not fit. Fractions are cut off: 3.7 becomes 3.
    if (!(d >= INT_MIN && d <= INT_MAX)) return false;
    out = static_cast<int>(d);
    return true;
}

// A number outside the 24-bit range quietly becomes 0, while text that cannot be read marks the
// field as bad and so costs the whole record. "#FF8000" gives 0xFF8000, that is 16744448.
std::uint32_t colourOf(const Json* v, Fields& f, std::size_t i) {
    if (!v) return 0;
    if (v->is_number()) {
        double d = v->get<double>();
        return d > 0 && d <= 0xFFFFFF ? static_cast<std::uint32_t>(d) : 0;
    }
    if (v->is_string()) {
        // Tolerated: "#RRGGBB" or "0xRRGGBB".
        std::string s = v->get<std::string>();
        std::string_view digits = s;
        if (digits.starts_with('#'))
            digits.remove_prefix(1);
        else if (digits.starts_with("0x"))
            digits.remove_prefix(2);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // The end check refuses digits followed by anything else, such as "12zz", which from_chars
        // alone would accept as 0x12. An empty string fails through ec.
        if (ec == std::errc() && end == digits.data() + digits.size() && value <= 0xFFFFFF) return value;
    }
    f.fail(i);
    return 0;
}

void readFilters(const Json* v, ChildRecord& r, Fields& f, std::size_t i) {
    if (!v) return;
    if (!v->is_object()) return f.fail(i);
    if (v->empty()) return;
    // Objects here are sorted by key, so this is the first filter as written only because
    // DocumentBuilder stored no other entry.
    const Json& first = v->begin().value();
    if (!first.is_object()) return f.fail(i);
    auto value = [&](const char* key) {
        auto it = first.find(key);
        // A missing or non-numeric blur counts as 0 and does not spoil the record.
        return it != first.end() && it->is_number() && std::isfinite(it->get<double>()) ? it->get<double>()
                                                                                        : 0.0;
    };
    // A blurX of 40 is stored as 4, and negative values become 0. With both axes at 0 the record
    // has no blur, and applyTo leaves the object's filter alone.
    r.blurX = std::max(0.0, value("blurX") / 10);
    r.blurY = std::max(0.0, value("blurY") / 10);
    r.hasBlur = r.blurX > 0 || r.blurY > 0;
}

void readBlend(const Json* v, ChildRecord& r, Fields& f, std::size_t i) {
    if (!v) return;
    if (!v->is_string()) return f.fail(i);
    std::string name = v->get<std::string>();
    BlendMode mode = blendModeFromName(name);
    // Unknown names give Auto from the lookup; they are ignored rather than applied.
    if (mode != BlendMode::Auto || name == "auto") r.blend = mode;
}

// One child record, or nullopt with the reason.
std::optional<ChildRecord> readRecord(const Json& a, std::string& why) {
    // Symbol and kind are the only required fields. The size test comes before the indexing, since
    // reading past the end of a const array is undefined.
    if (!a.is_array() || a.size() < 2 || !a[0].is_string() || !a[1].is_string()) {
        why = "not a child record";
        return std::nullopt;
    }
    auto kind = ChildRecord::kindFromKey(a[1].get<std::string>());
    if (!kind) {
        why = "unknown child kind '" + a[1].get<std::string>() + "'";
        return std::nullopt;
    }
    ChildRecord r;
    r.symbol = a[0].get<std::string>();
    r.kind = *kind;
    Fields f(a);
    r.x = f.number(2, 0);
    r.y = f.number(3, 0);
    r.scaleX = f.number(4, 1);
    r.scaleY = f.number(5, 1);
    r.skewX = f.number(6, 0) * kDegrees;
    r.skewY = f.number(7, 0) * kDegrees;
    r.alpha = f.number(8, 1);
    r.name = f.string(9);
    // Fields 0 to 9 are common to all kinds. What follows depends on the kind, then come the
    // filters and, right after them, the blend mode: 10 and 11 for an image, 19 and 20 for a text.
    // filtersIndex repeats these positions, so a change here has to be made there as well.
    std::size_t filters = 10;
    switch (r.kind) {
    case ChildRecord::Kind::Text:
        r.width = f.number(10, 0);
        r.height = f.number(11, 0);
        r.font = f.string(12);
        r.color = colourOf(f.at(13), f, 13);
        r.fontSize = f.number(14, 12);
        r.align = f.string(15);
        r.italic = f.flag(16);
        r.bold = f.flag(17);
        r.text = f.string(18);
        filters = 19;
        break;
    case ChildRecord::Kind::Scale9:
    case ChildRecord::Kind::ShapeImage:
        r.width = f.number(10, 0);
        r.height = f.number(11, 0);
        filters = 12;
        break;
    case ChildRecord::Kind::Component:
        filters = 11; // 10 holds the editable properties, which the runtime does not use
        break;
    default:
        break;
    }
    readFilters(f.at(filters), r, f, filters);
    readBlend(f.at(filters + 1), r, f, filters + 1);
    // One bad field drops the whole record. As the fields are read in rising order, the index
    // named is the lowest bad one.
    if (f.badIndex() >= 0) {
        why = "field " + std::to_string(f.badIndex()) + " has the wrong type";
        return std::nullopt;
    }
    return r;
}

// Keeps the good children in their order and reports the others. After a skipped child, positions
// in the result are lower than those in the data; the messages use the positions in the data. Null
// counts as an empty list and is not reported.
std::vector<ChildRecord> readRecords(const Json& list, const std::string& where,
                                     std::vector<std::string>& problems) {
    std::vector<ChildRecord> out;
    if (!list.is_array()) {
        if (!list.is_null()) problems.push_back(where + ": not a list of child records");
        return out;
    }
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string why;
        if (auto r = readRecord(list[i], why)) {
            out.push_back(std::move(*r));
        } else {
            problems.push_back(where + ": child " + std::to_string(i) + ": " + why);
        }
    }
    return out;
}

// Elements beyond `count` are ignored. On failure `out` may already be partly written, so callers
// use it only when the result is true.
bool readNumbers(const Json& v, double* out, std::size_t count) {
    if (!v.is_array() || v.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) return false;
        out[i] = v[i].get<double>();
    }
    return true;
}

// Gives null only when the value is not an object. Any other fault is reported and the clip is
// returned with what could be read, even if that leaves it without frames.
std::shared_ptr<ClipData> readClip(const std::string& name, const Json& v,
                                   std::vector<std::string>& problems) {
    if (!v.is_object()) {
        problems.push_back(name + ": not a clip");
        return nullptr;
    }
    auto clip = std::make_shared<ClipData>();
    clip->name = name;
    if (auto it = v.find("frames"); it != v.end() && it->is_array()) {
        // Sized up front so that a null or faulty frame stays as an empty display list; skipping
        // it would shift later frames away from their labels and events.
        clip->frames.resize(it->size());
        for (std::size_t fi = 0; fi < it->size(); ++fi) {
            const Json& frame = (*it)[fi];
            std::string where = name + ": frame " + std::to_string(fi);
            if (!frame.is_array()) {
                if (!frame.is_null()) problems.push_back(where + ": not a display list");
                continue;
            }
            auto& placements = clip->frames[fi];
            placements.reserve(frame.size());
            for (std::size_t pi = 0; pi < frame.size(); ++pi) {
                const Json& p = frame[pi];
                int key = 0;
                // Stands when the entry does not have the shape of a pair. Once readRecord is
                // called and fails, it replaces this with its own reason.
                std::string why = "not an [instanceKey, childRecord] pair";
                std::optional<ChildRecord> record;
                if (p.is_array() && p.size() >= 2 && toInt(p[0], key)) record = readRecord(p[1], why);
                if (record) {
                    placements.push_back({key, std::move(*record)});
                } else {
                    problems.push_back(where + ": entry " + std::to_string(pi) + ": " + why);
                }
            }
        }
    } else {
        problems.push_back(name + ": has no frames");
    }
    // At least 0 even for a clip without frames, which keeps the bounds of the clamp below in
    // order.
    const int last = std::max(0, clip->totalFrames() - 1);
    if (auto it = v.find("labels"); it != v.end() && it->is_object()) {
        for (const auto& [label, frame] : it->items()) {
            int f = 0;
            if (!toInt(frame, f)) {
                problems.push_back(name + ": label '" + label + "' has no frame number");
                continue;
            }
            if (f < 0 || f > last) {
                problems.push_back(name + ": label '" + label + "' is outside the clip");
                // The label is kept on the nearest frame so that looking it up still works: in a
                // clip of 10 frames, a label at 12 moves to 9.
                f = std::clamp(f, 0, last);
            }
            clip->labels.push_back({label, f});
        }
        // The items arrive in key order, but labelAt and segmentEnd stop at the first label past a
        // frame and so need frame order. A stable sort keeps labels on the same frame in key
        // order; labelAt then names the last of them.
        std::stable_sort(
            clip->labels.begin(), clip->labels.end(),
            [](const ClipData::Label& a, const ClipData::Label& b) { return a.frame < b.frame; });
    }
    if (auto it = v.find("loop"); it != v.end()) {
        if (it->is_boolean())
            clip->loop = it->get<bool>();
        else if (!it->is_null())
            problems.push_back(name + ": loop is not true or false");
    }
    if (auto it = v.find("frameEvents"); it != v.end() && it->is_object()) {
        for (const auto& [key, event] : it->items()) {
            int f = -1;
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), f);
            // JSON keys are text, so the frame number is parsed and must fill the whole key: "5"
            // is accepted, "5x" is not. Unlike a label, an event outside the clip is dropped and
            // not moved.
            if (ec != std::errc() || end != key.data() + key.size() || f < 0 || f > last ||
                !event.is_string()) {
                problems.push_back(name + ": frame event '" + key + "' is not a frame and a name");
                continue;
            }
            // Keys that spell the same frame differently, such as "05" and "5", end up in one
            // slot, and the later one wins.
            clip->frameEvents[f] = event.get<std::string>();
        }
    }
    return clip;
}

// The index of the filters in a child record of that kind key, or 0.
std::size_t filtersIndex(std::string_view kind) {
    // These numbers mirror the `filters` values in readRecord. If they differ, the builder trims
    // the wrong object and readFilters may see entries in key order.
    if (kind == "text") return 19;
    if (kind == "s9" || kind == "shapeImg") return 12;
    if (kind == "comp") return 11;
    // An unknown kind gives 0, which matches no position: by the time open() knows a kind, at
    // least two elements have been placed.
    return ChildRecord::kindFromKey(kind) ? 10 : 0;
}

// Builds the document like nlohmann's own parser, with one difference: a child record's
// filters object keeps only its first entry, the one that counts. Objects come out sorted by
// key, so the first entry as written would be lost otherwise (and an ordered document parses
// several times slower).
class DocumentBuilder {
public:
    explicit DocumentBuilder(Json& root) : _root(root) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(Json(v)); }
    bool string(std::string& v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return put(Json(nullptr)); } // text JSON has none
    bool start_object(std::size_t) { return open(Json::object()); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool key(std::string& k) {
        // Keys inside a value being left out belong to no level on the stack, so they must not
        // touch the top one.
        if (_skipDepth > 0) return true;
        Level& top = _stack.back();
        // The first filter is already stored, so only a mark is left here, and place() or open()
        // drops the value that follows.
        if (top.firstEntryOnly && !top.value->empty())
            top.skipValue = true;
        else
            top.key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        _error = e.what();
        // Returning false makes sax_parse stop and report failure; the kept message becomes the
        // error of SymbolData::parse.
        return false;
    }
    const std::string& error() const { return _error; }

private:
    struct Level {
        // Points into the tree under construction. It stays valid while the level is open, because
        // a parent array or object receives no new element until the child on top of it has been
        // closed.
        Json* value;
        std::string key;       // objects: the key of the value to come
        std::size_t index = 0; // arrays: elements so far
        std::string kind;      // arrays: element 1 when it is a string (a child record's kind)
        bool firstEntryOnly = false;
        bool skipValue = false;
    };

    // Where a new value goes, or null when it is skipped.
    Json* place(Json&& value) {
        if (_stack.empty()) {
            _root = std::move(value);
            return &_root;
        }
        Level& top = _stack.back();
        if (top.value->is_array()) {
            // The index is tested before it is incremented, so this catches the element at
            // position 1, the place of the kind in a child record.
            if (top.index == 1 && value.is_string()) top.kind = value.get<std::string>();
            ++top.index;
            top.value->push_back(std::move(value));
            return &top.value->back();
        }
        if (top.skipValue) {
            // The mark covers one value only; it is cleared here so that the next key is judged
            // afresh.
            top.skipValue = false;
            return nullptr;
        }
        // A repeated key reuses the slot, so the last value written wins.
        Json& slot = (*top.value)[top.key];
        slot = std::move(value);
        return &slot;
    }
    bool put(Json&& value) {
        if (_skipDepth == 0) place(std::move(value));
        return true;
    }
    bool open(Json&& container) {
        if (_skipDepth > 0) {
            ++_skipDepth;
            return true;
        }
        bool filters = false;
        if (!_stack.empty() && _stack.back().value->is_array() && container.is_object()) {
            const Level& parent = _stack.back();
            // Decided before place(), which raises the parent's index. In an image record ten
            // elements precede the filters, so the index is 10 when their object opens. The same
            // object anywhere else in the array is kept whole.
            filters = !parent.kind.empty() && parent.index == filtersIndex(parent.kind);
        }
        Json* slot = place(std::move(container));
        if (!slot) {
            // A dropped container gets no level of its own. From here containers are only counted:
            // each nested one adds 1 and each end takes 1 away, so at 0 the parent is again on top
            // of the stack.
            _skipDepth = 1;
            return true;
        }
        _stack.push_back({slot, {}, 0, {}, filters, false});
        return true;
    }
    bool close() {
        if (_skipDepth > 0)
            --_skipDepth;
        else
            _stack.pop_back();
        return true;
    }

    Json& _root;
    std::vector<Level> _stack;
    int _skipDepth = 0; // inside a value that is left out
    std::string _error;
};

} // namespace

// Gives nullopt only when the text is not JSON or its top level is not an object. Everything else
// goes to `problems`, next to a result that holds the entries that could be read.
std::optional<SymbolData> SymbolData::parse(std::string_view text, std::string& error,
                                            std::vector<std::string>& problems) {
    Json doc;
    DocumentBuilder builder(doc);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        error = builder.error().empty() ? "not JSON" : builder.error();
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "the top level is not an object";
        return std::nullopt;
    }
    SymbolData data;
    auto table = [&](const char* kind) -> const Json* {
        auto it = doc.find(kind);
        // Tables are optional, so an absent or null one is passed over without a report.
        if (it == doc.end() || it->is_null()) return nullptr;
        if (!it->is_object()) {
            problems.push_back(std::string("table '") + kind + "' is not an object");
            return nullptr;
        }
        return &*it;
    };
    if (const Json* t = table("img")) {
        for (const auto& [name, v] : t->items()) {
            double p[2] = {0, 0};
            if (readNumbers(v, p, 2))
                data._images[name] = {p[0], p[1]};
            else
                problems.push_back(name + ": pivot is not [x, y]");
        }
    }
    if (const Json* t = table("spr")) {
        for (const auto& [name, v] : t->items()) {
            if (v.is_array())
                data._sprites[name] = readRecords(v, name, problems);
            else
                problems.push_back(name + ": not a list of child records");
        }
    }
    if (const Json* t = table("btn")) {
        for (const auto& [name, v] : t->items()) {
            if (!v.is_object()) {
                problems.push_back(name + ": not a button");
                continue;
            }
            ButtonSkins skins;
            // A missing state leaves its list empty; the button is stored all the same.
            if (auto up = v.find("up"); up != v.end()) skins.up = readRecords(*up, name + ": up", problems);
            if (auto down = v.find("down"); down != v.end())
                skins.down = readRecords(*down, name + ": down", problems);
            data._buttons[name] = std::move(skins);
        }
    }
    if (const Json* t = table("s9")) {
        for (const auto& [name, v] : t->items()) {
            double g[4];
            if (readNumbers(v, g, 4))
                data._scale9[name] = {g[0], g[1], g[2], g[3]};
            else
                problems.push_back(name + ": grid is not [x, y, width, height]");
        }
    }
    // Both tables have the same clip format and are kept apart because clip() prefers the first
    // and has() can ask for the second alone.
    for (auto [kind, target] : {std::pair{"mc", &data._clips}, std::pair{"bdc", &data._bdc}}) {
        if (const Json* t = table(kind)) {
            for (const auto& [name, v] : t->items()) {
                if (auto clip = readClip(name, v, problems)) (*target)[name] = std::move(clip);
            }
        }
    }
    // For these kinds only the names are kept, to answer has() and names().
    for (const char* kind : {"text", "shapeImg", "comp", "particle"}) {
        if (const Json* t = table(kind)) {
            auto& names = data._otherNames[kind];
            for (const auto& [name, v] : t->items())
                names.push_back(name);
            // has() does a binary search on this list and relies on the order.
            std::sort(names.begin(), names.end());
        }
    }
    // Has to come last, as a cycle may run through sprites, buttons and clips, and the search
    // needs all of their tables filled.
    data.removeCycles(problems);
    return data;
}

void SymbolData::removeCycles(std::vector<std::string>& problems) {
    // Containers as nodes "s:name", "b:name", "c:name"; an edge for each container child. A
    // symbol that contains itself would be built forever, so it is left out.
    auto nodeOf = [](ChildRecord::Kind kind, const std::string& name) -> std::string {
        // The prefix keeps a sprite and a clip of the same name apart. Kinds that hold no children
        // here give an empty string, and addEdges makes no edge for them.
        switch (kind) {
        case ChildRecord::Kind::Sprite:
            return "s:" + name;
        case ChildRecord::Kind::Button:
            return "b:" + name;
        case ChildRecord::Kind::Clip:
            return "c:" + name;
        default:
            return {};
        }
    };
    std::unordered_map<std::string, std::vector<std::string>> edges;
    auto addEdges = [&](const std::string& from, const std::vector<ChildRecord>& records) {
        // Creates the node even when there are no children, since the search takes a missing node
        // for a symbol that is not in the library. A second call for the same node adds to its
        // list, which is how a button's two states are joined.
        auto& out = edges[from];
        for (const ChildRecord& r : records) {
            std::string to = nodeOf(r.kind, r.symbol);
            if (!to.empty()) out.push_back(std::move(to));
        }
    };
    for (const auto& [name, records] : _sprites)
        addEdges("s:" + name, records);
    for (const auto& [name, skins] : _buttons) {
        addEdges("b:" + name, skins.up);
        addEdges("b:" + name, skins.down);
    }
    // The order matters for a name found in both tables: the second pass resets the edges, so
    // those of _clips remain, the table clip() looks in first.
    for (const auto* clips : {&_bdc, &_clips}) {
        for (const auto& [name, clip] : *clips) {
            std::vector<ChildRecord> children;
            std::unordered_set<std::string> seen;
            for (const auto& frame : clip->frames) {
                for (const auto& p : frame) {
                    // A child usually stays on stage for many frames; one copy per symbol and kind
                    // is enough for the edges. The newline separates the two parts of the key.
                    if (seen.insert(p.record.symbol + '\n' + ChildRecord::kindKey(p.record.kind)).second)
                        children.push_back(p.record);
                }
            }
            edges["c:" + name] = {};
            addEdges("c:" + name, children);
        }
    }
    for (auto& [from, to] : edges) {
        std::sort(to.begin(), to.end());
        to.erase(std::unique(to.begin(), to.end()), to.end());
    }

    // Iterative depth-first search: a chain of symbols may be long.
    enum : char { Unseen, Open, Done };
    // Unseen is 0, the value operator[] gives a node that is not yet in the map.
    std::unordered_map<std::string, char> state;
    std::unordered_set<std::string> cyclic;
    std::vector<std::string> roots;
    for (const auto& [node, to] : edges)
        roots.push_back(node);
    // Where a cycle is cut depends on where the search enters it. Hash order is unspecified, so
    // the roots are sorted, as the edges are, to leave out the same symbols for the same data.
    std::sort(roots.begin(), roots.end());
    for (const std::string& root : roots) {
        if (state[root] != Unseen) continue;
        // Each entry is a node and the position of its next child to visit, which takes the place
        // of a recursive call's local state.
        std::vector<std::pair<const std::string*, std::size_t>> stack{{&root, 0}};
        state[root] = Open;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            const auto& to = edges[*node];
            if (next == to.size()) {
                // Meeting a Done node again is harmless: a symbol used by two parents is shared,
                // not cyclic.
                state[*node] = Done;
                stack.pop_back();
                continue;
            }
            // The position is advanced before the push below, which may reallocate the stack and
            // leave `node` and `next` dangling.
            const std::string& child = to[next++];
            if (!edges.count(child)) continue; // not in this library
            char& s = state[child];
            // An Open node is on the current path, so this edge closes a cycle. With sprite a
            // holding b and b holding a, the search opens a, then b, then meets a again: a is
            // marked and b is kept. Each cycle has such an edge, so removing the marked nodes
            // breaks them all.
            if (s == Open) {
                cyclic.insert(child);
            } else if (s == Unseen) {
                s = Open;
                // The pointer goes to the key held in the map, which stays put for as long as the
                // entry exists.
                stack.emplace_back(&edges.find(child)->first, 0);
            }
        }
    }
    for (const std::string& node : cyclic) {
        // Strips the two-character prefix to get back the table key.
        std::string name = node.substr(2);
        problems.push_back(name + ": contains itself, left out");
        if (node[0] == 's')
            _sprites.erase(name);
        else if (node[0] == 'b')
            _buttons.erase(name);
        else {
            // Both tables share the "c:" node, so the name leaves both; otherwise clip() would
            // fall back to the second one.
            _clips.erase(name);
            _bdc.erase(name);
        }
    }
}

// Null means there is no such image. Otherwise the pointer leads to the entry in the table, so it
// must not be used after this data is gone. The next three lookups work the same way.
const Point* SymbolData::imagePivot(std::string_view name) const {
    auto it = _images.find(name);
    return it == _images.end() ? nullptr : &it->second;
}

const std::vector<ChildRecord>* SymbolData::sprite(std::string_view name) const {
    auto it = _sprites.find(name);
    return it == _sprites.end() ? nullptr : &it->second;
}

const SymbolData::ButtonSkins* SymbolData::button(std::string_view name) const {
    auto it = _buttons.find(name);
    return it == _buttons.end() ? nullptr : &it->second;
}

const Rectangle* SymbolData::scale9Grid(std::string_view name) const {
    auto it = _scale9.find(name);
    return it == _scale9.end() ? nullptr : &it->second;
}

// Returns shared ownership, unlike the lookups above, so a caller can hold on to a clip after this
// data is destroyed.
std::shared_ptr<const ClipData> SymbolData::clip(std::string_view name) const {
    if (auto it = _clips.find(name); it != _clips.end()) return it->second;
    if (auto it = _bdc.find(name); it != _bdc.end()) return it->second;
    return nullptr;
}

bool SymbolData::has(std::string_view kind, std::string_view name) const {
    if (kind == "img") return _images.find(name) != _images.end();
    if (kind == "spr") return _sprites.find(name) != _sprites.end();
    if (kind == "btn") return _buttons.find(name) != _buttons.end();
    if (kind == "s9") return _scale9.find(name) != _scale9.end();
    // Asking for "mc" covers both clip tables, as clip() does, while "bdc" looks in its own table
    // alone.
    if (kind == "mc") return clip(name) != nullptr;
    if (kind == "bdc") return _bdc.find(name) != _bdc.end();
    auto it = _otherNames.find(kind);
    return it != _otherNames.end() && std::binary_search(it->second.begin(), it->second.end(), name);
}

std::vector<std::string> SymbolData::names(std::string_view kind) const {
    std::vector<std::string> out;
    auto keys = [&](const auto& table) {
        for (const auto& entry : table)
            out.push_back(entry.first);
    };
    if (kind == "img")
        keys(_images);
    else if (kind == "spr")
        keys(_sprites);
    else if (kind == "btn")
        keys(_buttons);
    else if (kind == "s9")
        keys(_scale9);
    else if (kind == "bdc")
        keys(_bdc);
    else if (kind == "mc") {
        // Joined to match has(): each name listed for "mc" is one that clip() can find.
        keys(_clips);
        keys(_bdc);
    } else if (auto it = _otherNames.find(kind); it != _otherNames.end()) {
        out = it->second;
    }
    std::sort(out.begin(), out.end());
    // A clip name present in both tables would appear twice; unique removes only neighbours, hence
    // the sort before it.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool SymbolData::empty() const {
    return _images.empty() && _sprites.empty() && _buttons.empty() && _scale9.empty() && _clips.empty() &&
           _bdc.empty() && _otherNames.empty();
}

} // namespace engine
