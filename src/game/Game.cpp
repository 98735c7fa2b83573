/*
 * Holds the run's shared state in statics and does the work screens ask for: scene changes,
 * saving, level lookup, coins and sound. begin must come before the rest, and end drops the state
 * again. A scene change builds a closure that empties the root and adds the next screen, then
 * hands it to the curtain in _cloud, which removeAll leaves in place. Progress goes through save,
 * which writes at once or, inside transaction, waits for the outermost one to finish.
 */
#include "game/Game.h"

#include "Config.h"
#include "GameDriver.h"
#include "Log.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/core/EngineLog.h"
#include "game/Screens.h"
#include "game/LevelRef.h"
#include "game/level/Include.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/GameTips.h"
#include "game/utils/WugoSDKConfig.h"

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>

namespace wugo {

using namespace engine;

namespace {
constexpr int LastLevelIndex = 23;
} // namespace

// ---------------------------------------------------------------- the run

void Game::begin(std::shared_ptr<AssetStore> assets, const std::string& storeFolder) {
    _assets = std::move(assets);
    _store = KeyValueStore::open(CONFIG::STORE_NAME, storeFolder);
    if (_store->movedAside()) {
        log("存档无法读取，已移到", _store->movedAside()->string(), "，从默认值开始");
    }
}

void Game::init() { WugoSDKConfig::onInit(); }

// WugoGame::boot also comes here through shutdown before anything has begun, so each step must
// bear null members. The save is flushed before the store is dropped, and the transaction depth
// returns to zero so that the next run's saves do not wait for a flush.
void Game::end() {
    if (_store) _store->flush();
    _store.reset();
    _transactionDepth = 0;
    _catalogue.reset();
    _root.reset();
    _cloud.reset();
    _currentLevel.reset();
    _tips.reset();
    _musicName.clear();
    _musicChannel.reset();
    _effectChannels.clear();
    _assets.reset();
}

DisplayObjectPtr Game::createSymbol(const std::string& name) {
    if (!_assets) return nullptr;
    // The kind is the text before the first underscore: "btn_play_big" gives "btn", and a name
    // without one gives an empty kind. The first library that has the symbol makes it.
    auto underscore = name.find('_');
    std::string kind = underscore == std::string::npos ? std::string() : name.substr(0, underscore);
    for (const auto& library : _assets->libraries()) {
        if (library->has(kind, name)) return library->create(name);
    }
    log("找不到元件", name);
    return nullptr;
}

// ---------------------------------------------------------------- scene stack

void Game::addToRoot(const DisplayObjectPtr& object) {
    if (!_root || !object) return;
    reportScreen(object); // before it builds itself, which may add more
    _root->addChild(object);
}

void Game::startClass(const ScreenClass& screen, ScreenArgs args) { returnTo(screen, std::move(args), {}); }

void Game::returnTo(const ScreenClass& screen, ScreenArgs args, std::string message) {
    log("启动", screen);
    // Captured by copy, since the curtain may run this after returnTo has ended. The message comes
    // last because removeAll would take a toast shown earlier off the root.
    auto change = [screen, args, message]() {
        removeAll();
        clearAllSoundChannel();
        pushClass(screen, args);
        if (!message.empty()) showMessage(message);
    };
    if (_cloud) {
        _cloud->reset(change);
    } else {
        // The first scene: the curtain is made covering and the screen added at once.
        _cloud = std::make_shared<GameLoadingEffect>();
        addToRoot(_cloud);
        change();
    }
    accountPlayTime();
}

void Game::startGame(const std::string& className, bool isReset) {
    try {
        startClass(ScreenClass{});
        set("currentLevelClass", className);
        if (!_cloud) return;
        _root->setChildIndex(_cloud.get(), _root->numChildren() - 1);
        _cloud->reset([className, isReset]() {
            // Only a restart locks the outgoing level, and it must do so before removeAll and
            // while _currentLevel still points to it.
            if (isReset && _currentLevel) _currentLevel->lockRes();
            removeAll();
            auto level = Include::create("game.level." + className);
            if (!level) {
                // The curtain is covered and the root empty: the intro card takes the player back.
                pushClass(screenNamed("GameReady"), ScreenArgs{std::any(className)});
                showMessage(BrokenLevelMessage);
                return;
            }
            if (isReset) level->onReset();
            addToRoot(level);
            _currentLevel = level;
        });
    } catch (const std::exception& e) {
        log("开始游戏关卡", className, "失败", std::string(e.what()) + "\n");
    }
}

ToolsRefPtr Game::pushClass(const ScreenClass& screen, std::optional<ScreenArgs> args) {
    if (!screen) return nullptr;
    auto instance = screen.make();
    // onData comes before addToRoot, as the screen builds itself on joining the root and may need
    // the data then. Without args it is not called at all; an empty list still calls it.
    if (args) instance->onData(*args);
    addToRoot(instance);
    return instance;
}

void Game::pushObject(const DisplayObjectPtr& object) { addToRoot(object); }

void Game::removeAll() {
    if (!_root) return;
    // Counts down so that a removal never shifts a child still to be visited.
    for (int i = _root->numChildren() - 1; i >= 0; --i) {
        auto child = _root->getChildAt(i);
        if (!child || child == _cloud) continue;
        // The toast is kept for later messages.
        _root->removeChild(child, child != _tips);
    }
    // What the removed screens alone showed need not stay in memory.
    if (_assets) _assets->releaseUnusedPictures();
}

void Game::leaveBrokenLevel(const std::string& className) {
    log("关卡无法进行", className);
    returnTo(screenNamed("GameReady"), ScreenArgs{std::any(className)}, BrokenLevelMessage);
}

void Game::reset() {
    forgetMusicName();
    if (_currentLevel) startGame(_currentLevel->levelTag(), true);
}

void Game::next() {
    if (!_currentLevel || !_currentLevel->next()) nextLevel();
}

void Game::nextLevel() {
    // With no level, or one the catalogue lacks, the index is -1 and the next is level 0. Index 22
    // leads to 23, and 23 leads to GameAllPass.
    int index = _currentLevel ? getLevelIndex(_currentLevel->levelTag()) : -1;
    if (index < LastLevelIndex) {
        auto className = getLevelNameFormIndex(index + 1);
        startClass(screenNamed("GameReady"), ScreenArgs{std::any(className.value_or(std::string()))});
    } else {
        log("你已全通关！");
        startClass(screenNamed("GameAllPass"));
    }
}

void Game::showMessage(const std::string& text) {
    if (!_tips) _tips = std::make_shared<GameTips>();
    if (_tips->parent()) return; // one message at a time
    _tips->setText(text);
    addToRoot(_tips);
}

// ---------------------------------------------------------------- save store

void Game::save(const std::string& key, StoreValue value) {
    if (!_store) return;
    // Inside a transaction the value is only set in memory; the flush at its end writes it with
    // the others.
    if (_transactionDepth > 0) {
        _store->set(key, std::move(value));
    } else {
        _store->save(key, std::move(value));
    }
}

void Game::transaction(const std::function<void()>& changes) {
    ++_transactionDepth;
    try {
        changes();
    } catch (...) {
        // What was set stays in memory and goes to disk with the next save, as one.
        --_transactionDepth;
        throw;
    }
    // Nested calls count: an inner one brings the depth from 2 to 1 and writes nothing, and the
    // outer one reaches 0 and flushes once.
    if (--_transactionDepth == 0 && _store) _store->flush();
}

void Game::set(const std::string& key, StoreValue value) {
    if (_store) _store->set(key, std::move(value));
}

// Without a store the readers give nothing, 0, an empty string or false, so callers need no check
// of their own.
std::optional<StoreValue> Game::read(const std::string& key) { return _store ? _store->read(key) : std::nullopt; }
int Game::readInt(const std::string& key) { return _store ? _store->readInt(key) : 0; }
double Game::readNumber(const std::string& key) { return _store ? _store->readNumber(key) : 0; }
std::string Game::readString(const std::string& key) { return _store ? _store->readString(key) : std::string(); }
bool Game::readBoolean(const std::string& key) { return _store && _store->readBoolean(key); }

// ---------------------------------------------------------------- catalogue

void Game::initLevelConfig(std::shared_ptr<pugi::xml_document> document) {
    _catalogue = std::move(document);
    log("初始化关卡配置：", _catalogue != nullptr);
}

namespace {
pugi::xml_node levelsOf(const std::shared_ptr<pugi::xml_document>& catalogue) {
    return catalogue ? catalogue->child("levels") : pugi::xml_node();
}
} // namespace

std::optional<std::string> Game::getLevelData(const std::string& className, const std::string& attribute) {
    for (auto level : levelsOf(_catalogue).children("level")) {
        // A level without the attribute gives an empty string; nothing is returned only for an
        // unknown class.
        if (className == level.attribute("class").value()) return std::string(level.attribute(attribute.c_str()).value());
    }
    return std::nullopt;
}

std::optional<std::string> Game::getLevelName(const std::string& className) { return getLevelData(className, "name"); }

int Game::getLevelCount() {
    int n = 0;
    for (auto level : levelsOf(_catalogue).children("level")) {
        (void)level;
        ++n;
    }
    return n;
}

int Game::getLevelIndex(const std::string& className) {
    int i = 0;
    for (auto level : levelsOf(_catalogue).children("level")) {
        if (className == level.attribute("class").value()) return i;
        ++i;
    }
    return -1;
}

std::optional<std::string> Game::getLevelNameFormIndex(int index) {
    if (index < 0) return std::nullopt;
    int i = 0;
    for (auto level : levelsOf(_catalogue).children("level")) {
        if (i++ == index) return std::string(level.attribute("class").value());
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- progression and coins

bool Game::isUnlock(const std::string& className) {
    // The first level of the catalogue needs no saved flag; the others need the one unlock writes,
    // such as "level_X" for class X.
    return getLevelIndex(className) == 0 || readBoolean("level_" + className);
}

void Game::storeFirstRunDefaults() {
    const auto gold = read("gold");
    const bool goldReadable = gold && gold->isNumeric();
    if (readBoolean("fristOpen") && goldReadable) return;
    // A save whose coins cannot be read starts again from the first-run coins.
    if (readBoolean("fristOpen")) log("金币无法读取，恢复为", 100);
    // Both values are written as one, so the first-run flag does not reach the disk without its
    // coins. The key is spelled "fristOpen" in reads and writes alike and must stay so for
    // existing saves.
    transaction([] {
        save("fristOpen", true);
        save("gold", 100);
    });
}

void Game::unlock(const std::string& className) { save("level_" + className, true); }

void Game::addGold(int amount) {
    // Widened to 64 bits before adding, so that 2147483647 + 1 does not overflow an int.
    save("gold", static_cast<std::int64_t>(readInt("gold")) + amount);
    if (_currentLevel) _currentLevel->refreshGold();
}

bool Game::consumeGold(int amount) {
    if (readInt("gold") < amount) return false;
    addGold(-amount);
    return true;
}

void Game::addTips(int amount) {
    // Never below zero: with no saved count getTips gives 3, and an amount of -5 then saves 0.
    save("tipsCount", std::max(0, getTips() + amount));
}

int Game::getTips() { return read("tipsCount") ? readInt("tipsCount") : 3; }

double Game::now() {
    auto* app = Application::current();
    return app ? app->clockMs() : 0;
}

void Game::accountPlayTime() {
    if (readBoolean("isAllPass")) return;
    const double current = now();
    double start = readNumber("initTime");
    // The first call has no start time, so it adds nothing. Later, a start of 1000, a clock of
    // 4000 and a total of 500 give 3500, and 4000 becomes the new start so that no span counts
    // twice.
    if (start == 0) start = current;
    const double total = readNumber("gameTime");
    transaction([&] {
        save("gameTime", total + current - start);
        save("initTime", current);
    });
}

// ---------------------------------------------------------------- sound

void Game::playBGSound(const std::optional<std::string>& name) {
    auto sound = name && _assets ? _assets->sound(*name) : nullptr;
    // No name, no asset store or an unknown sound all mean silence. Clearing the name lets the
    // same piece start again later.
    if (!sound) {
        _musicName.clear();
        if (_musicChannel) _musicChannel->stop();
        _musicChannel.reset();
        return;
    }
    if (*name == _musicName) return;
    if (_musicChannel) _musicChannel->stop();
    _musicName = *name;
    _musicChannel = sound->play(0, 99999);
    applyBGSoundConfig(_musicChannel);
}

// Full volume until one is saved; a saved 0 remains mute.
double Game::getBGVolume() { return read("bgVolume") ? readNumber("bgVolume") : 1; }
double Game::getEffectVolume() { return read("effectVolume") ? readNumber("effectVolume") : 1; }

void Game::setBGVolume(double volume) {
    save("bgVolume", volume);
    applyBGSoundConfig(_musicChannel);
}

void Game::setEffectVolume(double volume) {
    save("effectVolume", volume);
    // Reaches the registered channels only: a sound from playUISound keeps the volume it began
    // with.
    for (const auto& channel : _effectChannels)
        applyEffectSoundConfig(channel);
}

void Game::applyBGSoundConfig(const ChannelPtr& channel) {
    if (channel) channel->setVolume(getBGVolume());
}

void Game::applyEffectSoundConfig(const ChannelPtr& channel) {
    if (channel) channel->setVolume(getEffectVolume());
}

void Game::monitoringSoundChannel(const ChannelPtr& channel) {
    if (channel) _effectChannels.push_back(channel);
}

void Game::cannelMonitorSoundChannel(const ChannelPtr& channel) {
    auto it = std::find(_effectChannels.begin(), _effectChannels.end(), channel);
    if (it != _effectChannels.end()) _effectChannels.erase(it);
}

// Forgets the channels without stopping them, so later volume changes no longer reach them.
void Game::clearAllSoundChannel() { _effectChannels.clear(); }

void Game::playUISound(const std::string& name) {
    auto sound = _assets ? _assets->sound(name) : nullptr;
    if (sound) applyEffectSoundConfig(sound->play());
}

// Sets the master level and saves nothing, so the player's own volumes survive a deactivation.
void Game::setGlobalVolume(double volume) { AudioSystem::setMasterVolume(volume); }

} // namespace wugo
