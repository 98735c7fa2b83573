/*
 * Runs a script one line at a time: each line is split into a command name and words, and the
 * function registered under that name acts on the application and writes JSON events. Game time
 * moves through runFrames, so a queued touch waits for the frames that follow it. Commands aimed
 * at an object go from its name to a display object, then to a point on the stage, then to touches
 * or hit tests there. A Failure thrown at any depth of a command unwinds to the script loop, which
 * reports it and stops. The game's own commands and conditions share the maps with the engine's
 * and must be added before the lines that use them run.
 */
#include "engine/app/HeadlessDriver.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineLog.h"
#include "engine/display/Sprite.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

namespace engine {

namespace {
// Set by the constructor and cleared by the destructor; null while no driver exists.
HeadlessDriver* gActive = nullptr;
// 30 seconds at the 60 frames per second that `seconds` counts with.
constexpr int kDefaultUntilFrames = 1800;
constexpr int kDefaultStrokeFrames = 10;

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Search in reverse drawing order: the later children (drawn on top) first, each subtree before
// its own root, since a parent is drawn below its children.
DisplayObject* findNamed(DisplayObject* o, const std::string& name, bool hidden) {
    // A hidden object closes off its whole subtree: a child that is itself visible is not found
    // under a hidden parent unless `hidden` is set.
    if (!hidden && !o->visible()) return nullptr;
    if (auto* s = dynamic_cast<Sprite*>(o)) {
        const auto& kids = s->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (DisplayObject* hit = findNamed(it->get(), name, hidden)) return hit;
        }
    }
    return o->name() == name ? o : nullptr;
}

// Walks from the touched object up through its parents, so a touch on a label inside a button
// reaches the button too. A null hit reaches nothing.
bool reaches(const DisplayObject* hit, const DisplayObject* object) {
    for (const DisplayObject* o = hit; o; o = o->parent()) {
        if (o == object) return true;
    }
    return false;
}

double round2(double v) { return std::round(v * 100) / 100; }
} // namespace

// Commands lean on this check for their required words. The index counts from 0 but the message
// from 1, so a[0] without words says "missing argument 1".
const std::string& HeadlessDriver::Args::operator[](std::size_t i) const {
    if (i >= words.size()) throw Failure("missing argument " + std::to_string(i + 1));
    return words[i];
}

double HeadlessDriver::Args::number(std::size_t i) const {
    const std::string& w = (*this)[i];
    try {
        size_t used = 0;
        double v = std::stod(w, &used);
        // stod stops at the first character it cannot use, so the whole word must have been
        // consumed: "12px" uses 2 of 4 characters and fails. "inf" and "nan" parse but are refused
        // here. What stod throws is swallowed so that bad words end in the same Failure.
        if (used == w.size() && std::isfinite(v)) return v;
    } catch (const std::exception&) {
    }
    throw Failure("not a number: " + w);
}

int HeadlessDriver::Args::integer(std::size_t i) const {
    double v = number(i);
    // The word is read as a double, so "1e3" gives 1000 while "2.5" and "-1" fail. The upper limit
    // keeps the cast within int.
    if (v != std::floor(v) || v < 0 || v > 1e7)
        throw Failure("not a whole number of 0 or more: " + (*this)[i]);
    return static_cast<int>(v);
}

HeadlessDriver* HeadlessDriver::active() { return gActive; }

HeadlessDriver::HeadlessDriver(AppFactory factory, std::ostream& out)
    : _factory(std::move(factory)), _out(out) {
    // Set before the factory runs, so code that builds the application can already call active();
    // _app is still null at that moment.
    gActive = this;
    _app = _factory();
    registerEngineCommands();
    // The observer holds `this`, which is why the destructor has to take it away. It is set after
    // the first application is built, so it reports no sound played during that build.
    AudioSystem::setPlayObserver([this](const std::string& name) {
        emit(Json{{"ev", "sound"}, {"name", name}});
    });
}

HeadlessDriver::~HeadlessDriver() {
    AudioSystem::setPlayObserver(nullptr);
    // The application goes while gActive still points here, so its teardown can call active().
    _app.reset();
    // A driver created later may have taken the place; it is then left alone.
    if (gActive == this) gActive = nullptr;
}

void HeadlessDriver::addCommand(const std::string& name, Command command) {
    // A name registered twice keeps the later command, so a game can replace an engine command,
    // which the constructor has already registered.
    _commands[name] = std::move(command);
}
void HeadlessDriver::addCondition(const std::string& name, Condition c) { _conditions[name] = std::move(c); }

void HeadlessDriver::emit(const Json& event) {
    // Indent -1 keeps the event on one line. Invalid UTF-8 is replaced instead of making dump
    // throw, so a badly encoded name cannot stop the report.
    _out << event.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    _out.flush();
}

void HeadlessDriver::restartApplication() {
    // The old application is destroyed before the factory runs, so the two never exist together.
    // The frame count, the quit flag and the registered commands carry over.
    _app.reset();
    _app = _factory();
}

void HeadlessDriver::runFrames(int n) {
    // The quit flag is tested before each frame, so after a quit this does nothing, even in the
    // middle of a gesture. The frame that asks to quit is still counted.
    for (int i = 0; i < n && !_quit; ++i) {
        _app->step();
        _app->render();
        ++_frames;
        if (_app->quitRequested()) _quit = true;
    }
}

// Narrows the scope part by part. For "panel/ok", "panel" is searched below the stage, start moves
// to 6, and "ok" is searched below the panel found. Each part settles on its topmost match; the
// search does not go back to try another.
DisplayObject* HeadlessDriver::find(const std::string& path, bool includeHidden) {
    DisplayObject* scope = &_app->stage();
    size_t start = 0;
    while (scope) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty part, as in "", "/A" or "A//B", names nothing.
        if (part.empty()) return nullptr;
        // Below the scope only: the scope itself never answers for its own name.
        DisplayObject* found = nullptr;
        if (auto* s = dynamic_cast<Sprite*>(scope)) {
            const auto& kids = s->children();
            for (auto it = kids.rbegin(); it != kids.rend() && !found; ++it) {
                found = findNamed(it->get(), part, includeHidden);
            }
        }
        if (slash == std::string::npos) return found;
        scope = found;
        start = slash + 1;
    }
    return nullptr;
}

Point HeadlessDriver::pointOf(const std::string& path) {
    DisplayObject* o = find(path);
    if (!o) throw Failure("no visible object named " + path);
    return o->getBounds(&_app->stage()).center();
}

Point HeadlessDriver::reachablePointOf(const std::string& path) {
    DisplayObject* o = find(path);
    if (!o) throw Failure("no visible object named " + path);
    Point p = o->getBounds(&_app->stage()).center();
    DisplayObject* hit = _app->stage().hitTest(p, false);
    // A hit on a descendant of the object counts as taking hold of it.
    if (!reaches(hit, o)) {
        std::string what = hit ? (hit->name().empty() ? hit->className() : hit->name()) : "nothing";
        throw Failure(path + " is not reached by a touch at its centre (" + what + " is hit)");
    }
    return p;
}

// Compares a picture with the object to one without it, then hit-tests a grid of points at which
// the two clearly differ.
void HeadlessDriver::checkReach(const std::string& path) {
    DisplayObject* o = find(path);
    if (!o) throw Failure("no visible object named " + path);
    // Where the thing shows is where the picture changes when it is hidden.
    const Pixels shown = _app->grabPixels();
    o->setVisible(false);
    const Pixels hidden = _app->grabPixels();
    // find returned a visible object, so true restores its former state. No frames are run between
    // the two pictures, which keeps the game's own movement out of the comparison.
    o->setVisible(true);
    if (shown.argb.empty() || shown.width != hidden.width || shown.height != hidden.height)
        throw Failure("cannot read the picture");
    const Viewport& view = _app->viewport();
    auto differs = [&](double x, double y) {
        // Canvas units to pixels: with scale 2 and offsetX 10, x = 5 lands on pixel 20. Points
        // outside the picture count as not shown.
        const int px = static_cast<int>(view.offsetX + x * view.scale);
        const int py = static_cast<int>(view.offsetY + y * view.scale);
        if (px < 0 || py < 0 || px >= shown.width || py >= shown.height) return false;
        const std::uint32_t p = shown.at(px, py), q = hidden.at(px, py);
        int diff = 0;
        // Adds up the differences of the three low bytes and leaves out the top one, alpha. A
        // change of 16 in each gives 48, which is not enough; 17 in each gives 51, which is.
        for (int shift = 0; shift < 24; shift += 8)
            diff += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        return diff > 48;
    };
    // Sample points inside what is drawn, two units away from its outline: soft edges, filtering
    // and the rounding of pixels blur an outline by a unit or so.
    constexpr double kStep = 4, kMargin = 2;
    const Rectangle b = o->getBounds(&_app->stage());
    int seen = 0, missed = 0;
    std::string first;
    // Samples sit in the middle of 4-unit cells: bounds from x = 100 to 120 are tried at 102, 106,
    // 110, 114 and 118.
    for (double y = b.y + kStep / 2; y < b.bottom(); y += kStep) {
        for (double x = b.x + kStep / 2; x < b.right(); x += kStep) {
            if (!differs(x, y) || !differs(x - kMargin, y) || !differs(x + kMargin, y) || !differs(x, y - kMargin) ||
                !differs(x, y + kMargin))
                continue;
            ++seen;
            // A screen pixel stands for a point within half a pixel of it: a touch that close counts.
            constexpr double kNear = 0.75;
            // Kept apart from the nearby tries, because the message names what the exact point
            // hits.
            DisplayObject* hit = _app->stage().hitTest({x, y}, false);
            bool near = reaches(hit, o);
            for (Point d : {Point{kNear, 0}, Point{-kNear, 0}, Point{0, kNear}, Point{0, -kNear}})
                near = near || reaches(_app->stage().hitTest({x + d.x, y + d.y}, false), o);
            if (near) continue;
            // Every miss is counted, but only the first three are spelled out, to keep the error
            // line short.
            if (++missed <= 3) {
                std::string what = hit ? (hit->name().empty() ? hit->className() : hit->name()) : "nothing";
                first += (first.empty() ? "" : "; ") + std::string("(") + std::to_string(std::lround(x)) + ", " +
                         std::to_string(std::lround(y)) + ") reaches " + what;
            }
        }
    }
    // Without this, an object that is fully covered, off the screen or too thin for the margin
    // would pass with no point tested.
    if (seen == 0) throw Failure(path + " shows nowhere on the screen");
    if (missed > 0)
        throw Failure(path + " shows at " + std::to_string(missed) + " of " + std::to_string(seen) +
                      " points that a touch does not reach: " + first);
}

// Builds the node recursively, hidden objects included. Json keeps insertion order, so the common
// fields come first and the children last.
HeadlessDriver::Json HeadlessDriver::describeTree(const DisplayObject& o) {
    Json node;
    node["name"] = o.name();
    node["kind"] = o.className();
    node["x"] = round2(o.x());
    node["y"] = round2(o.y());
    node["visible"] = o.visible();
    node["touchable"] = o.touchable();
    // Bounds are measured on the stage, so they compare across the tree, unlike x and y, which are
    // the object's own. An object that is on no stage passes null.
    Rectangle b = o.getBounds(o.stage() ? static_cast<const DisplayObject*>(o.stage()) : nullptr);
    node["bounds"] = {
        {"x", round2(b.x)}, {"y", round2(b.y)}, {"width", round2(b.width)}, {"height", round2(b.height)}};
    nlohmann::json extra = nlohmann::json::object();
    o.describe(extra);
    // A field from describe replaces a common one of the same name.
    for (auto& [k, v] : extra.items())
        node[k] = v;
    Json kids = Json::array();
    if (auto* s = dynamic_cast<const Sprite*>(&o)) {
        for (const auto& c : s->children())
            kids.push_back(describeTree(*c));
    }
    node["children"] = std::move(kids);
    return node;
}

HeadlessDriver::Json HeadlessDriver::state() const { return _state ? _state() : Json::object(); }

bool HeadlessDriver::evaluate(const std::string& cond) {
    // Only the first '=' splits: "over=A:B" calls "over" with "A:B", and a later '=' stays in the
    // value.
    size_t eq = cond.find('=');
    std::string key = eq == std::string::npos ? cond : cond.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : cond.substr(eq + 1);
    auto it = _conditions.find(key);
    if (it == _conditions.end()) throw Failure("unknown condition " + key);
    return it->second(value);
}

void HeadlessDriver::tapAt(const Point& p) {
    _app->queueTouch(0, TouchPhase::Began, p.x, p.y);
    // The frame in between lets the application step with the finger down before the release is
    // queued.
    runFrames(1);
    _app->queueTouch(0, TouchPhase::Ended, p.x, p.y);
    runFrames(1);
}

void HeadlessDriver::stroke(const Point& from, const Point& to, int steps) {
    // Scripts may ask for 0 steps, which would divide by zero below.
    steps = std::max(1, steps);
    _app->queueTouch(0, TouchPhase::Began, from.x, from.y);
    runFrames(1);
    for (int i = 1; i <= steps; ++i) {
        // Ends at exactly 1, so the last move lands on the target: from x = 100 to 200 in 10
        // steps, the moves go 110, 120 and so on to 200.
        double t = static_cast<double>(i) / steps;
        _app->queueTouch(0, TouchPhase::Moved, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        runFrames(1);
    }
    _app->queueTouch(0, TouchPhase::Ended, to.x, to.y);
    runFrames(1);
}

// The gesture commands read all their words before they queue a touch, so a bad word fails the
// command without leaving a finger down.
void HeadlessDriver::registerEngineCommands() {
    addCommand("frames", [this](const Args& a) { runFrames(a.integer(0)); });
    addCommand("seconds", [this](const Args& a) {
        double s = a.number(0);
        if (s < 0) throw Failure("seconds must not be negative");
        // Rounds to the nearest frame: 0.5 gives 30 frames, 0.01 gives 1.
        runFrames(static_cast<int>(std::lround(s * 60)));
    });
    addCommand("until", [this](const Args& a) {
        std::string cond = a[0];
        int max = kDefaultUntilFrames;
        // `until X max` without a number has two words and falls through to the usage failure.
        if (a.size() >= 3 && a[1] == "max") {
            max = a.integer(2);
        } else if (a.size() > 1) {
            throw Failure("until COND [max N]");
        }
        for (int i = 0; i < max && !_quit; ++i) {
            runFrames(1);
            // Checked after each frame, so a condition that already holds still costs one frame,
            // and max 0 fails at once. A quit before the condition holds is a failure too.
            if (evaluate(cond)) return;
        }
        throw Failure(cond + " did not hold within " + std::to_string(max) + " frames");
    });
    addCommand("tap", [this](const Args& a) { tapAt(reachablePointOf(a[0])); });
    // A tap where NAME is drawn, whatever the touch reaches there: for things that let touches
    // through to what lies behind them.
    addCommand("tapover", [this](const Args& a) { tapAt(pointOf(a[0])); });
    // Only x is shifted: with an origin of 100, `tapat 20 50` touches (120, 50).
    addCommand("tapat", [this](const Args& a) { tapAt({a.number(0) + _xOrigin, a.number(1)}); });
    addCommand("drag", [this](const Args& a) {
        Point from = reachablePointOf(a[0]);
        stroke(from, {from.x + a.number(1), from.y + a.number(2)},
               a.size() > 3 ? a.integer(3) : kDefaultStrokeFrames);
    });
    addCommand("dragto", [this](const Args& a) {
        Point from = reachablePointOf(a[0]);
        // The start must be within a touch's reach, but the target need only be visible, so
        // something lying over it does not fail the command.
        stroke(from, pointOf(a[1]), a.size() > 2 ? a.integer(2) : kDefaultStrokeFrames);
    });
    addCommand("swipe", [this](const Args& a) {
        stroke({a.number(0) + _xOrigin, a.number(1)}, {a.number(2) + _xOrigin, a.number(3)},
               a.size() > 4 ? a.integer(4) : kDefaultStrokeFrames);
    });
    addCommand("touch", [this](const Args& a) {
        static const std::map<std::string, TouchPhase> phases = {
            {"began", TouchPhase::Began}, {"moved", TouchPhase::Moved}, {"ended", TouchPhase::Ended}};
        auto it = phases.find(a[0]);
        if (it == phases.end()) throw Failure("touch phase is began, moved or ended, not " + a[0]);
        // Only queues the touch; a later command has to run the frames. With the optional finger
        // number, a script can build gestures of several fingers.
        _app->queueTouch(a.size() > 3 ? a.integer(3) : 0, it->second, a.number(1) + _xOrigin, a.number(2));
    });
    // Two fingers on a level line through the object's centre, moved from one distance to another.
    // From 100 to 200 in 10 steps, the first move puts them 110 apart, 55 to each side. Both are
    // queued before each frame so that they move together.
    addCommand("pinch", [this](const Args& a) {
        Point c = pointOf(a[0]);
        double from = a.number(1), to = a.number(2);
        int steps = std::max(1, a.size() > 3 ? a.integer(3) : kDefaultStrokeFrames);
        _app->queueTouch(0, TouchPhase::Began, c.x - from / 2, c.y);
        _app->queueTouch(1, TouchPhase::Began, c.x + from / 2, c.y);
        runFrames(1);
        double d = from;
        for (int i = 1; i <= steps; ++i) {
            d = from + (to - from) * i / steps;
            _app->queueTouch(0, TouchPhase::Moved, c.x - d / 2, c.y);
            _app->queueTouch(1, TouchPhase::Moved, c.x + d / 2, c.y);
            runFrames(1);
        }
        _app->queueTouch(0, TouchPhase::Ended, c.x - d / 2, c.y);
        _app->queueTouch(1, TouchPhase::Ended, c.x + d / 2, c.y);
        runFrames(1);
    });
    addCommand("key", [this](const Args& a) {
        if (a[0] != "back") throw Failure("the only key is back");
        _app->pressBack();
        // No frame runs here, so the request is picked up at once, before the next line is read.
        if (_app->quitRequested()) _quit = true;
    });
    addCommand("deactivate", [this](const Args&) { _app->setActive(false); });
    addCommand("activate", [this](const Args&) { _app->setActive(true); });
    addCommand("tree", [this](const Args& a) {
        // Looks among hidden objects too, unlike the touch commands; without a word it describes
        // the whole stage.
        DisplayObject* o = a.size() ? find(a[0], true) : &_app->stage();
        if (!o) throw Failure("no object named " + a[0]);
        Json node = describeTree(*o);
        // "ev" is set first so that it leads the line, ahead of the copied fields.
        Json line;
        line["ev"] = "tree";
        for (auto& [k, v] : node.items())
            line[k] = v;
        emit(line);
    });
    addCommand("reach", [this](const Args& a) { checkReach(a[0]); });
    // NAME's point in canvas units and in the window's own coordinates (CSS pixels in a
    // browser), and whether a touch there reaches it: for a program that touches the window
    // from outside, as tap and dragto do.
    addCommand("point", [this](const Args& a) {
        DisplayObject* o = find(a[0]);
        if (!o) throw Failure("no visible object named " + a[0]);
        const Point p = o->getBounds(&_app->stage()).center();
        const Point w = _app->canvasToWindow(p);
        emit(Json{{"ev", "point"}, {"name", a[0]}, {"x", round2(p.x)}, {"y", round2(p.y)},
                  {"windowX", round2(w.x)}, {"windowY", round2(w.y)},
                  {"reached", reaches(_app->stage().hitTest(p, false), o)}});
    });
    addCommand("screenshot", [this](const Args& a) {
        if (!_app->screenshot(a[0])) throw Failure("cannot write " + a[0]);
    });
    // Only sets the flag: the script stops before its next line and the run still ends with status
    // 0.
    addCommand("quit", [this](const Args&) { _quit = true; });
    addCommand("state", [this](const Args&) {
        Json line;
        line["ev"] = "state";
        Json fields = state();
        for (auto& [k, v] : fields.items())
            line[k] = v;
        emit(line);
    });
    addCommand("expect", [this](const Args& a) {
        const std::string& field = a[0];
        // The value is the rest of the line: JSON when it parses as JSON, else the text itself.
        std::string text = trim(a.rest.substr(field.size()));
        Json want = Json::parse(text, nullptr, false);
        if (want.is_discarded()) want = text;
        Json all = state();
        if (!all.contains(field)) throw Failure("state has no field " + field);
        // Types count: a field holding the string "12" differs from the number 12, and the script
        // must then write the quotes.
        if (all[field] != want) throw Failure(field + " is " + all[field].dump() + ", not " + want.dump());
    });
    addCondition("visible", [this](const std::string& name) { return find(name) != nullptr; });
    // A:B — A's point lies above or below B: inside B's left and right edges on the stage.
    addCondition("over", [this](const std::string& value) {
        const size_t colon = value.find(':');
        if (colon == std::string::npos) throw Failure("over=A:B");
        DisplayObject* a = find(value.substr(0, colon));
        DisplayObject* b = find(value.substr(colon + 1));
        // A missing object is only "not yet", so `until` goes on waiting, whereas a value without
        // a colon fails at once.
        if (!a || !b) return false;
        const double x = a->getBounds(&_app->stage()).center().x;
        const Rectangle span = b->getBounds(&_app->stage());
        return x > span.left() && x < span.right();
    });
}

void HeadlessDriver::execute(const std::string& raw) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') return;
    std::istringstream in(line);
    std::string name;
    in >> name;
    Args args;
    // The line is trimmed, so the name starts at 0 and the rest follows directly. For `tap
    // panel/ok` the name is "tap", and both words[0] and rest are "panel/ok".
    args.rest = trim(line.substr(name.size()));
    for (std::string w; in >> w;)
        args.words.push_back(w);
    auto it = _commands.find(name);
    if (it == _commands.end()) throw Failure("unknown command " + name);
    it->second(args);
}

int HeadlessDriver::run(std::istream& script) {
    std::string line;
    // The flag is tested first, so no line is read after a quit.
    while (!_quit && std::getline(script, line)) {
        try {
            execute(line);
        } catch (const Failure& f) {
            emit(Json{{"ev", "error"}, {"cmd", trim(line)}, {"why", f.what()}});
            return 1;
        } catch (const std::exception& e) {
            emit(Json{
                {"ev", "error"}, {"cmd", trim(line)}, {"why", std::string("internal error: ") + e.what()}});
            return 1;
        }
    }
    emit(Json{{"ev", "end"}, {"frames", _frames}});
    return 0;
}

} // namespace engine
