/*
 * Plugs the game into the headless driver, so that a script can read the game's state, steer it
 * and wait on it. addGameToDriver registers stateOf as the state provider, then the monkey
 * commands, then the game's own commands and conditions, which ask Game and the driver afresh on
 * each call. reportScreen and reportHostCalls work the other way and emit events while a driver is
 * active. The two directions share one list: reportScreen appends to history(), stateOf copies it
 * out, and the restart command empties it. The host may be null, in which case commands that need
 * one fail through hostOf.
 */
#include "GameDriver.h"

#include "GameMonkey.h"

#include "engine/app/Application.h"
#include "engine/app/HeadlessDriver.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Stage.h"
#include "engine/display/TextField.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/Screens.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/GameTips.h"
#include "host/ScriptedHostChannel.h"

namespace wugo {

using namespace engine;
using Json = HeadlessDriver::Json;
using Failure = HeadlessDriver::Failure;

namespace {

std::string classOf(const DisplayObjectPtr& object) { return object ? object->className() : std::string(); }

// The classes of the screens added to the root in this run, in order (curtain and toast aside).
Json& history() {
    // A function-local static outlives a restart of the application, which is why the restart
    // command has to clear it.
    static Json classes = Json::array();
    return classes;
}

// Has a fallback for a missing root, level, store, curtain or application, so the state can be
// asked for at any point of a start or restart. Without a level, for instance, the three level
// fields are null and paused is false.
Json stateOf() {
    Json s;
    const auto& root = Game::root();
    Json stack = Json::array();
    if (root) {
        for (const auto& child : root->children())
            stack.push_back(classOf(child));
    }
    // Child 0 of the root counts as the scene and later children as what lies over it; the scene
    // condition and the monkey use the same rule.
    s["scene"] = root && root->numChildren() > 0 ? Json(classOf(root->getChildAt(0))) : Json(nullptr);
    s["stack"] = stack;
    const auto& level = Game::currentLevel();
    s["level"] = level ? Json(level->levelTag()) : Json(nullptr);
    s["gameState"] = level ? Json(level->gameState()) : Json(nullptr);
    s["caption"] = level ? Json(level->caption()) : Json(nullptr);
    s["gold"] = Game::store() ? Game::readInt("gold") : 0;
    s["paused"] = level && level->isPause();
    s["timeScale"] = Application::current() ? Application::current()->scheduler().timeScale() : 1.0;
    s["curtain"] = Game::cloud() ? Game::cloud()->state() : "idle";
    // Beyond the fixed fields: what the save holds and what the scene stack made.
    s["bgVolume"] = Game::store() ? Game::getBGVolume() : 1.0;
    s["effectVolume"] = Game::store() ? Game::getEffectVolume() : 1.0;
    s["tips"] = Game::store() ? Game::getTips() : 0;
    Json open = Json::array();
    for (int i = 0; i < Game::getLevelCount(); ++i) {
        // An index without a name is looked up as the empty string instead of stopping the loop.
        auto cls = Game::getLevelNameFormIndex(i).value_or(std::string());
        if (Game::isUnlock(cls)) open.push_back(cls);
    }
    s["open"] = open;
    s["history"] = history();
    s["lossTimes"] = Game::store() ? Game::readInt("lossTimes") : 0;
    s["allPass"] = Game::store() && Game::readBoolean("isAllPass");
    s["curtainText"] = Game::cloud() ? Game::cloud()->text() : "";
    return s;
}

// Turns the JSON of a store command into the matching kind of StoreValue. Parsing runs with
// exceptions off, so bad text comes back as a discarded value and is reported as a Failure like
// any other script error.
StoreValue storeValueOf(const std::string& text) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) throw Failure("not JSON: " + text);
    if (value.is_boolean()) return value.get<bool>();
    // Integers must be tested first, because is_number holds for them too: 42 is kept as an
    // Integer, 42.0 as a Number.
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        std::vector<std::int64_t> items;
        for (const auto& item : value) {
            // A single other element rejects the whole array: [1, 2] is stored, [1, 2.5] fails. An
            // empty array passes and gives an empty IntArray.
            if (!item.is_number_integer()) throw Failure("an array in the store holds integers only");
            items.push_back(item.get<std::int64_t>());
        }
        return items;
    }
    throw Failure("the store holds booleans, numbers, texts and arrays of integers");
}

ScriptedHostChannel& hostOf(const std::shared_ptr<ScriptedHostChannel>& host) {
    if (!host) throw Failure("this run has no host (start it with --host scripted)");
    return *host;
}

} // namespace

// Walks the children from the last, which is drawn on top, down to the first. Gives an empty
// string when there is no root or when only the curtain and the toast are on it.
std::string topScreenClass() {
    const auto& root = Game::root();
    if (!root) return {};
    const auto& children = root->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (*it == Game::cloud() || *it == Game::toast()) continue;
        return classOf(*it);
    }
    return {};
}

// The callbacks that need the host capture the shared pointer by value and so keep it alive; the
// driver is captured by reference and must outlive them.
void addGameToDriver(HeadlessDriver& driver, const std::shared_ptr<ScriptedHostChannel>& host) {
    driver.setStateProvider(stateOf);
    addMonkeyToDriver(driver, host);
    driver.addCommand("store", [](const HeadlessDriver::Args& a) {
        if (a.size() < 2) throw Failure("usage: store KEY JSON");
        if (!Game::store()) throw Failure("the save store is not open");
        const std::string& key = a[0];
        // The value is taken from the raw rest of the line after the key, not from a[1], so a JSON
        // text or array with spaces stays whole. The parser skips the blank in front of it.
        Game::save(key, storeValueOf(a.rest.substr(a.rest.find(key) + key.size())));
    });
    driver.addCommand("restart", [&driver](const HeadlessDriver::Args&) {
        // Cleared before the restart, not after: screens the new application adds during the call
        // would otherwise be wiped from the list.
        history().clear(); // a new program has made nothing yet
        driver.restartApplication();
    });
    driver.addCommand("online", [host](const HeadlessDriver::Args& a) {
        if (a.size() < 1) throw Failure("usage: online KEY VALUE");
        const std::string& key = a[0];
        std::string value = a.rest.substr(a.rest.find(key) + key.size());
        // Drops the blanks between key and value. With nothing but blanks, or nothing at all,
        // find_first_not_of gives npos and erase empties the string, so "online KEY" sets an empty
        // value.
        value.erase(0, value.find_first_not_of(' '));
        hostOf(host).setOnline(key, value);
    });
    driver.addCommand("review", [host](const HeadlessDriver::Args& a) {
        if (a.size() != 1 || (a[0] != "true" && a[0] != "false")) throw Failure("usage: review true|false");
        hostOf(host).setReview(a[0] == "true");
    });
    driver.addCommand("channel", [host](const HeadlessDriver::Args& a) {
        if (a.size() != 1) throw Failure("usage: channel NAME");
        hostOf(host).setChannel(a[0]);
    });
    driver.addCommand("hostevent", [host](const HeadlessDriver::Args& a) {
        if (a.size() < 1) throw Failure("usage: hostevent CODE [LEVEL]");
        hostOf(host).raise(a[0], a.size() > 1 ? a[1] : std::string());
    });
    driver.addCommand("hostfail", [host](const HeadlessDriver::Args& a) {
        if (a.size() < 1) throw Failure("usage: hostfail CALL [false]");
        // The call is set failing unless the second word is exactly "false".
        hostOf(host).setFailing(a[0], a.size() < 2 || a[1] != "false");
    });
    driver.addCondition("scene", [](const std::string& cls) {
        const auto& root = Game::root();
        return root && root->numChildren() > 0 && classOf(root->getChildAt(0)) == cls;
    });
    driver.addCondition("top", [](const std::string& cls) { return topScreenClass() == cls; });
    driver.addCondition("curtain", [](const std::string& state) {
        return (Game::cloud() ? Game::cloud()->state() : std::string("idle")) == state;
    });
    // Needs an object that the search including hidden ones finds and the plain search does not. A
    // name that does not exist at all is not hidden; the gone condition covers that.
    driver.addCondition("hidden", [&driver](const std::string& name) {
        auto* object = driver.find(name, true);
        return object && !driver.find(name);
    });
    // text=NAME:TEXT: the topmost visible object named NAME is a text field showing TEXT.
    driver.addCondition("text", [&driver](const std::string& value) {
        // Splits at the first colon, so the text may hold colons itself: "clock:12:30" looks for
        // "12:30" in the object "clock".
        const auto colon = value.find(':');
        if (colon == std::string::npos) throw Failure("usage: text=NAME:TEXT");
        // A missing object or one of another type gives a null pointer, so the condition is just
        // false and can be waited on. Only a malformed value throws.
        auto* field = dynamic_cast<TextField*>(driver.find(value.substr(0, colon)));
        return field && field->text() == value.substr(colon + 1);
    });
    // label=NAME:LABEL: the object named NAME (shown or hidden) is a clip in its segment LABEL.
    driver.addCondition("label", [&driver](const std::string& value) {
        const auto colon = value.find(':');
        if (colon == std::string::npos) throw Failure("usage: label=NAME:LABEL");
        auto* clip = dynamic_cast<engine::MovieClip*>(driver.find(value.substr(0, colon), true));
        return clip && clip->currentLabel() == value.substr(colon + 1);
    });
    // frame=NAME:N: the object named NAME (shown or hidden) is a clip showing its frame N (from 0).
    driver.addCondition("frame", [&driver](const std::string& value) {
        const auto colon = value.find(':');
        if (colon == std::string::npos) throw Failure("usage: frame=NAME:N");
        auto* clip = dynamic_cast<engine::MovieClip*>(driver.find(value.substr(0, colon), true));
        // Compared as text, so N must be written plainly: "7" matches frame 7, "07" does not.
        return clip && std::to_string(clip->currentFrame()) == value.substr(colon + 1);
    });
    // toast=TEXT: the toast is showing that message.
    driver.addCondition("toast", [](const std::string& text) {
        const auto& toast = Game::toast();
        return toast && toast->isOnStage() && toast->text() == text;
    });
    driver.addCondition("gone", [&driver](const std::string& name) { return driver.find(name, true) == nullptr; });
    // column on: x coordinates of tapat, swipe and touch count from the left edge of the middle
    // 447 units (what a 9:16 phone shows of a level), so one script plays on every screen.
    driver.addCommand("column", [&driver](const HeadlessDriver::Args& a) {
        if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) throw Failure("usage: column on|off");
        const double width = driver.app().stage().stageWidth();
        // On a stage 547 units wide the origin becomes (547 - 447) / 2 = 50. The width is read
        // when the command runs, so a later change of width needs the command again.
        driver.setXOrigin(a[0] == "on" ? (width - 447) / 2 : 0);
    });
    driver.addCommand("contextloss", [&driver](const HeadlessDriver::Args&) { driver.app().simulateContextLoss(); });
    driver.addCondition("hostcall", [host](const std::string& name) {
        // A run without a host has had no calls, so this is false instead of a Failure.
        if (!host) return false;
        for (const auto& call : host->calls())
            if (call.name == name) return true;
        return false;
    });
    driver.addCommand("start", [](const HeadlessDriver::Args& a) {
        if (a.size() < 1) throw Failure("usage: start CLASS [TEXT]");
        auto screen = screenNamed(a[0]);
        if (!screen) throw Failure("no screen class " + a[0]);
        ScreenArgs args;
        // The optional text travels as the only screen argument; without it the list is empty.
        if (a.size() > 1) args.push_back(std::any(a[1]));
        Game::startClass(screen, args);
    });
    driver.addCommand("startgame", [](const HeadlessDriver::Args& a) {
        if (a.size() != 1) throw Failure("usage: startgame CLASS");
        Game::startGame(a[0]);
    });
    // True once the current level has a non-empty game state, whichever it is; the condition's own
    // argument is ignored.
    driver.addCondition("outcome", [](const std::string&) {
        const auto& level = Game::currentLevel();
        return level && !level->gameState().empty();
    });
}

// Does nothing without an active driver, so the history grows only in driven runs. A class added
// twice is listed twice.
void reportScreen(const DisplayObjectPtr& screen) {
    auto* driver = HeadlessDriver::active();
    if (!driver || !screen) return;
    if (screen == Game::cloud() || screen == Game::toast()) return;
    history().push_back(screen->className());
    driver->emit({{"ev", "scene"}, {"class", screen->className()}});
}

void reportHostCalls(ScriptedHostChannel& host) {
    host.setCallObserver([](const std::string& name, const std::vector<HostValue>& args) {
        // The active driver is looked up at each call, so the observer holds no pointer that could
        // go stale.
        auto* driver = HeadlessDriver::active();
        if (!driver) return;
        Json list = Json::array();
        // Texts and booleans are passed on as they are. Another kind of value becomes null instead
        // of being left out, so the arguments keep their positions.
        for (const auto& v : args) {
            if (auto* s = std::get_if<std::string>(&v)) list.push_back(*s);
            else if (auto* b = std::get_if<bool>(&v)) list.push_back(*b);
            else list.push_back(nullptr);
        }
        driver->emit({{"ev", "host"}, {"call", name}, {"args", list}});
    });
}

} // namespace wugo
