/*
 * Plays the game with seeded random input and fails when it freezes or cannot be brought back to
 * the level select. The monkey command builds a Monkey, lets run() send the events and then calls
 * escape(). Frames that Monkey itself asks for go through frames(), which lets FreezeWatch look at
 * the game after each one. Trouble is thrown as a Failure, to which the command adds the seed and
 * the latest events. The escape and touchon commands use the same means for scripts.
 */
#include "GameMonkey.h"

#include "GameDriver.h"
#include "engine/app/Application.h"
#include "engine/app/HeadlessDriver.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/GameTips.h"
#include "game/view/GamePauseLayer.h"
#include "host/ScriptedHostChannel.h"

#include <algorithm>
#include <deque>
#include <random>

namespace wugo {

using namespace engine;
using Failure = HeadlessDriver::Failure;

namespace {

// Frames the curtain may stay down, and the game's time may stand still without a pause panel,
// before the game counts as frozen.
constexpr int kCurtainLimit = 900;
// Both limits count frames in a row. The failure message equates 900 frames with 15 s, which makes
// 120 frames 2 s.
constexpr int kStillLimit = 120;

std::string curtainState() { return Game::cloud() ? Game::cloud()->state() : std::string("idle"); }

std::string sceneClass() {
    const auto& root = Game::root();
    return root && root->numChildren() > 0 ? root->getChildAt(0)->className() : std::string();
}

// Watches every frame for the two ways the game has frozen so far.
class FreezeWatch {
public:
    // Call it once per frame, since the counters measure time in calls. A single good frame sets
    // the matching counter back to 0, and the failure comes on the first frame past the limit, the
    // 901st or the 121st. Passing from one busy curtain state to another does not reset the count.
    void check() {
        _curtain = curtainState() == "idle" ? 0 : _curtain + 1;
        auto* app = Application::current();
        // A time scale of 0 is normal while the pause panel is open, so only stillness without
        // that panel counts. With no application there is nothing to judge.
        const bool still = app && app->scheduler().timeScale() == 0 && !Game::getDisplayObjectFormClass<GamePauseLayer>();
        _still = still ? _still + 1 : 0;
        if (_curtain > kCurtainLimit) throw Failure("the curtain has stayed " + curtainState() + " for 15 s");
        if (_still > kStillLimit) throw Failure("the game's time stands still with no pause panel open");
    }

private:
    int _curtain = 0, _still = 0;
};

// One random player. Its random draws come from one generator, so their order matters: an added or
// moved draw changes what an existing seed plays. A null host means no host events are sent.
class Monkey {
public:
    Monkey(HeadlessDriver& driver, std::shared_ptr<ScriptedHostChannel> host, unsigned seed)
        : _driver(driver), _host(std::move(host)), _random(seed) {}

    void setLevel(std::string level) { _level = std::move(level); }

    // With a level set, the level is opened first and checked before each event, so the run does
    // not drift off into the menus for long.
    void run(int events) {
        if (!_level.empty()) enterLevel();
        for (int i = 0; i < events; ++i) {
            _event = i;
            if (!_level.empty()) keepToLevel();
            oneEvent();
        }
    }

    // Back to the level select as a player would: the pause panel, the result panel's menu, the
    // panels' close buttons, the start screen's play button.
    void escape() {
        // Each try looks at the screen afresh and takes one step, so panels lying over each other
        // are left one by one: "close" on a tips panel, then "pause" in the level, then "home" on
        // the pause panel. A try lasts 15 or 40 frames, apart from any the tap itself runs.
        for (int tries = 0; tries < 40; ++tries) {
            if (sceneClass() == "GameSelect" && curtainState() == "idle") return;
            // No button is tried while the curtain is at work; a curtain that never finishes is
            // caught by the watch inside frames().
            if (curtainState() != "idle") {
                frames(15);
                continue;
            }
            const std::string top = topScreenClass();
            const char* button = top == "GameOverLayer"    ? "menu"
                                 : top == "GamePauseLayer" ? "home"
                                 : top == "GameState"      ? "pause"
                                 : top == "GameStart"      ? "playBtn"
                                 : top == "GameReady" || top == "GameAbout" ? "back"
                                 : top == "GameAllPass" ? "home"
                                 : top == "GameTipsLayer" || top == "GameLockTips" || top == "GameSettingLayer" ||
                                           top == "GameIdeaLayer"
                                     ? "close"
                                     : nullptr;
            // An unknown screen or a button that cannot be tapped yet is not an error here. It
            // only costs a short wait before the next look.
            if (button && tapIfReachable(button)) {
                frames(40);
            } else {
                frames(15);
            }
        }
        throw Failure("no way back to the level select: the screen shows " + topScreenClass() + " over " +
                      sceneClass());
    }

    // Keeps the last six entries, enough to show what led up to a failure. Events are described
    // before they are played, so the one that fails is in the list.
    void describe(std::string what) {
        _recent.push_back("event " + std::to_string(_event) + ": " + std::move(what));
        if (_recent.size() > 6) _recent.pop_front();
    }
    std::string recent() const {
        std::string out;
        for (const auto& line : _recent)
            out += "; " + line;
        return out;
    }

private:
    // Gives 0 to n - 1, so n must be at least 1; callers check for an empty list first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_random); }
    double between(double a, double b) { return std::uniform_real_distribution<double>(a, b)(_random); }

    // Steps one frame at a time on purpose: running n frames in one go would let the watch see
    // only the last of them.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            _driver.runFrames(1);
            _watch.check();
        }
    }

    // The touch is only queued, so it must be followed by frames() to reach the game. Touches
    // queued before the same frame arrive together, which the two-finger event relies on.
    void touch(int finger, TouchPhase phase, Point p) { _driver.app().queueTouch(finger, phase, p.x, p.y); }

    // Visible, touchable, named objects on the stage: what a player's finger goes for.
    void collect(const DisplayObject& o, std::vector<Point>& out) const {
        // A hidden or untouchable object takes its whole subtree with it, since its children
        // cannot be reached either.
        if (!o.visible() || !o.touchable()) return;
        if (!o.name().empty()) {
            const Rectangle b = o.getBounds(nullptr);
            const Point c{b.x + b.width / 2, b.y + b.height / 2};
            // Only objects whose centre lies on the stage become targets. The height is fixed at
            // 795, the width is the stage's own.
            if (c.x >= 0 && c.y >= 0 && c.x <= _driver.app().stage().stageWidth() && c.y <= 795) out.push_back(c);
        }
        if (const auto* s = dynamic_cast<const Sprite*>(&o)) {
            for (const auto& child : s->children())
                collect(*child, out);
        }
    }

    Point somewhere() {
        // Two times in three aims at a named object, up to 8 units off its centre on each axis so
        // that near misses occur too. Otherwise, or when no target is found, any point of the
        // stage will do.
        if (below(3) > 0) {
            std::vector<Point> targets;
            collect(_driver.app().stage(), targets);
            if (!targets.empty()) {
                Point p = targets[static_cast<std::size_t>(below(static_cast<int>(targets.size())))];
                return {p.x + between(-8, 8), p.y + between(-8, 8)};
            }
        }
        return {between(0, _driver.app().stage().stageWidth()), between(0, 795)};
    }

    // Takes steps + 2 frames: one for the press, one for each move, one for the lift. With 4 steps
    // from x 0 to x 100 the moves land on 25, 50, 75 and 100. With 0 steps the loop and its
    // division are skipped, which makes it a tap.
    void stroke(int finger, Point from, Point to, int steps) {
        touch(finger, TouchPhase::Began, from);
        frames(1);
        for (int s = 1; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            touch(finger, TouchPhase::Moved, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            frames(1);
        }
        touch(finger, TouchPhase::Ended, to);
        frames(1);
    }

    void oneEvent() {
        // The bounds are running totals, so the width of a band is its share in percent: 40 taps,
        // 15 drags, 7 two-finger events, 6 holds, 4 swipes, 3 back keys, 3 focus changes, 10 host
        // events, 12 waits.
        const int kind = below(100);
        if (kind < 40) {
            const Point p = somewhere();
            describe("tap " + std::to_string(p.x) + " " + std::to_string(p.y));
            stroke(0, p, p, 0);
        } else if (kind < 55) {
            const Point a = somewhere(), b = somewhere();
            describe("drag " + std::to_string(a.x) + " " + std::to_string(a.y) + " to " + std::to_string(b.x) + " " +
                     std::to_string(b.y));
            stroke(0, a, b, 2 + below(14));
        } else if (kind < 62) {
            // Two fingers at once: two taps in one frame, or a pinch.
            const Point a = somewhere(), b = somewhere();
            describe("two fingers");
            touch(0, TouchPhase::Began, a);
            touch(1, TouchPhase::Began, b);
            frames(1);
            // 0 to 7 moves. With 0 it is two taps at once. Otherwise the fingers part by 6 units
            // each per frame, so after 3 steps finger 0 is 18 units to the left of its start and
            // finger 1 is 18 to the right.
            const int steps = below(8);
            for (int s = 1; s <= steps; ++s) {
                touch(0, TouchPhase::Moved, {a.x - s * 6.0, a.y});
                touch(1, TouchPhase::Moved, {b.x + s * 6.0, b.y});
                frames(1);
            }
            touch(0, TouchPhase::Ended, {a.x - steps * 6.0, a.y});
            touch(1, TouchPhase::Ended, {b.x + steps * 6.0, b.y});
            frames(1);
        } else if (kind < 68) {
            // A finger held still while the scene goes on, then moved and lifted.
            const Point p = somewhere();
            const int hold = 10 + below(140);
            describe("hold " + std::to_string(hold) + " frames");
            touch(0, TouchPhase::Began, p);
            frames(hold);
            touch(0, TouchPhase::Moved, {p.x + 20, p.y + 20});
            frames(1);
            touch(0, TouchPhase::Ended, {p.x + 20, p.y + 20});
            frames(1);
        } else if (kind < 72) {
            // Unlike a drag, a swipe ignores the objects and runs between any two points of the
            // leftmost 447 units, in 3 to 8 moves.
            const Point a{between(0, 447), between(0, 795)}, b{between(0, 447), between(0, 795)};
            describe("swipe");
            stroke(0, a, b, 3 + below(6));
        } else if (kind < 75) {
            describe("back key");
            _driver.execute("key back");
            frames(1);
        } else if (kind < 78) {
            describe("focus lost and back");
            _driver.execute("deactivate");
            frames(1 + below(20));
            _driver.execute("activate");
            frames(1);
        } else if (kind < 88 && _host) {
            hostEvent();
        } else {
            // Without a host the draws 78 to 87 end up here as well, raising the share of waits
            // from 12 to 22 percent.
            const int n = 1 + below(90);
            describe("wait " + std::to_string(n));
            frames(n);
        }
    }

    // What a host may send or do at any moment: status events, and calls that start failing.
    void hostEvent() {
        // The list mixes good and bad input on purpose: a JSON text that is cut off and an icon
        // file named as missing are there to exercise the error paths.
        static const std::vector<std::pair<std::string, std::string>> events = {
            {"share", "success"},       {"share", "cancel"},         {"showVideoAd", "start"},
            {"showVideoAd", "success"}, {"showVideoAd", "error"},    {"sound", "close"},
            {"sound", "play"},          {"ad", "close"},             {"recommends", "[]"},
            {"recommends", "{broken"},  {"recommends", R"([{"name":"x","icon":"missing.png","path":"p"}])"},
        };
        static const std::vector<std::string> calls = {"openApp",     "download", "showInterstitial", "showVideoAd",
                                                       "share",       "openWebPage", "getOnlineString", "isReview",
                                                       "getChannel",  "pause",    "gameWin",          "gameOver",
                                                       "cheakApp",    "sendLog"};
        // One time in three a random call is switched to failing or back to answering, with even
        // odds. Nothing here resets these switches when the run ends, so escape() has to cope with
        // them too.
        if (below(3) == 0) {
            const std::string& call = calls[static_cast<std::size_t>(below(static_cast<int>(calls.size())))];
            const bool fail = below(2) == 0;
            describe("host " + std::string(fail ? "fails " : "answers ") + call);
            _host->setFailing(call, fail);
        } else {
            const auto& [code, level] = events[static_cast<std::size_t>(below(static_cast<int>(events.size())))];
            describe("host event " + code + " " + level);
            _host->raise(code, level);
        }
        frames(1);
    }

    // Turns the Failure of a tap that cannot be made into false. A freeze is not swallowed here,
    // because the watch throws from frames(), which this method does not call.
    bool tapIfReachable(const std::string& name) {
        try {
            _driver.execute("tap " + name);
            return true;
        } catch (const Failure&) {
            return false;
        }
    }

    void enterLevel() {
        describe("start " + _level);
        Game::startGame(_level);
        for (int i = 0; i < 600; ++i) {
            frames(1);
            auto level = Game::currentLevel();
            // The level object alone is not enough: it must be the wanted one, be built, and have
            // the curtain out of the way before input makes sense.
            if (level && level->levelTag() == _level && level->isBuilt() && curtainState() == "idle") return;
        }
        throw Failure("level " + _level + " did not open within 10 s");
    }

    // Away from the level (won, lost, left) for a while: back into it, as a player replaying would.
    void keepToLevel() {
        const bool inLevel = Game::currentLevel() && Game::currentLevel()->levelTag() == _level;
        // Counts events, not frames. A level that already has an outcome counts as away, just like
        // another level or none.
        _away = inLevel && Game::currentLevel()->gameState().empty() ? 0 : _away + 1;
        // Re-entry comes at the 13th event away in a row at the earliest, which leaves room to
        // play on the result panel and the menus. If the curtain is busy then, the count stands
        // and the next event tries again.
        if (_away > 12 && curtainState() == "idle") {
            _away = 0;
            enterLevel();
        }
    }

    HeadlessDriver& _driver;
    std::shared_ptr<ScriptedHostChannel> _host;
    // The same seed gives the same raw numbers everywhere, but the standard leaves the
    // distributions to the library, so a seed may play differently when built with another one.
    std::mt19937 _random;
    std::string _level;
    FreezeWatch _watch;
    std::deque<std::string> _recent;
    int _event = 0;
    int _away = 0;
};

} // namespace

void addMonkeyToDriver(HeadlessDriver& driver, const std::shared_ptr<ScriptedHostChannel>& host) {
    // monkey SEED EVENTS [level CLASS] [host]: seeded random input; fails on a freeze, then checks
    // that the player can still get back to the level select.
    driver.addCommand("monkey", [&driver, host](const HeadlessDriver::Args& a) {
        if (a.size() < 2) throw Failure("usage: monkey SEED EVENTS [level CLASS] [host]");
        const auto seed = static_cast<unsigned>(a.integer(0));
        const int events = a.integer(1);
        // Stays null unless the word "host" is given, so a scripted host being present does not by
        // itself bring in host events.
        std::shared_ptr<ScriptedHostChannel> monkeyHost;
        std::string level;
        for (std::size_t i = 2; i < a.size(); ++i) {
            // "level" takes the next word as the class, whatever it is. As the last word it has no
            // class to take and falls through to the usage failure.
            if (a[i] == "level" && i + 1 < a.size()) {
                level = a[++i];
            } else if (a[i] == "host") {
                if (!host) throw Failure("monkey host needs a run with --host scripted");
                monkeyHost = host;
            } else {
                throw Failure("usage: monkey SEED EVENTS [level CLASS] [host]");
            }
        }
        Monkey monkey(driver, monkeyHost, seed);
        monkey.setLevel(level);
        const auto start = driver.totalFrames();
        try {
            monkey.run(events);
            monkey.describe("escape");
            // Inside the try block, so a failed way back also reports the seed and the latest
            // events.
            monkey.escape();
        } catch (const Failure& f) {
            throw Failure("seed " + std::to_string(seed) + ": " + f.what() + monkey.recent());
        }
        driver.emit({{"ev", "monkey"}, {"seed", seed}, {"events", events}, {"frames", driver.totalFrames() - start}});
    });
    driver.addCommand("escape", [&driver](const HeadlessDriver::Args&) {
        // The seed is of no account, as escape() draws no random numbers.
        Monkey monkey(driver, nullptr, 0);
        monkey.escape();
    });
    // touchon PHASE NAME [ID]: one touch at a named object's point, queued for the next frame, so
    // that several fingers can land on named things in one frame.
    driver.addCommand("touchon", [&driver](const HeadlessDriver::Args& a) {
        if (a.size() < 2) throw Failure("usage: touchon began|moved|ended NAME [ID]");
        // An unknown phase throws from within the expression, before anything is queued.
        const TouchPhase phase = a[0] == "began" ? TouchPhase::Began
                                 : a[0] == "moved" ? TouchPhase::Moved
                                 : a[0] == "ended" ? TouchPhase::Ended
                                                   : throw Failure("phase is began, moved or ended");
        // The point is taken now, so an object that moves before the next frame may be missed.
        // Without an ID the touch belongs to finger 0; fingers meant to land together need
        // different IDs.
        const Point p = driver.pointOf(a[1]);
        driver.app().queueTouch(a.size() > 2 ? a.integer(2) : 0, phase, p.x, p.y);
    });
}

} // namespace wugo
