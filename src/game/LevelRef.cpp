/*
 * Runs one level from loading to its result. onAddedToStage loads the level's files, or reuses
 * them on a reset, and gameInit calls the subclass's onInit and starts the frame listener. From
 * then on onFrame drives the frame scripts, frame objects, depth sorting and highlights, and
 * finally shows an outcome that gameOver or gameWin has recorded. The flag _left is set once the
 * level leaves the stage; delayed callbacks test it because they can outlive the scene.
 * onRemovedFromStage stops the sounds and timers and gives the files back unless lockRes was
 * called.
 */
#include "game/LevelRef.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "engine/app/Application.h"
#include "engine/app/HeadlessDriver.h"
#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioEvents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/display/TextField.h"
#include "engine/display/Touch.h"
#include "engine/render/ColorMatrixFilter.h"
#include "game/Game.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/WugoSDKConfig.h"
#include "game/view/GameOverLayer.h"
#include "game/view/GameState.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kLevelRefNeeds("LevelCommonMenu", {
    {.symbol = "mc_Dialog", .labels = {"blue", "green", "orange"}, .children = {"word", "blue_box", "green_box", "orange_box"}},
    {.symbol = "img_manDie"}, {.symbol = "img_left"}, {.symbol = "img_right"}, {.symbol = "img_bgGreen"},
    {.symbol = "img_bgYellow"}, {.symbol = "mc_boom"}, {.symbol = "mc_fight"}, {.symbol = "mc_yanwu", .minFrames = 35},
    {.symbol = "img_b1"}, {.symbol = "img_could1"}, {.symbol = "img_could2"},
});
} // namespace

using namespace engine;

namespace {

constexpr int LevelTotal = 24;

// Changes the first occurrence only and leaves the text alone when there is none.
void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

// The integer after the first "/" of a common reference ("commom/34" -> 34).
int commonNumber(const std::string& soundText) {
    auto slash = soundText.find('/');
    // Without a slash, npos + 1 wraps to 0 and the whole text is parsed. Callers test for the
    // slash first, so they get the number behind it.
    return std::atoi(soundText.c_str() + slash + 1);
}

} // namespace

LevelRef::LevelRef(std::string levelTag, std::vector<std::string> assets)
    : _levelTag(std::move(levelTag)), _assets(std::move(assets)) {
    // A level's tweens, timers and clips stand still while the game is paused.
    setClock(engine::Clock::Game);
    // Textures are wanted as PNG first; where no PNG is shipped, the compressed file is asked for.
    for (auto& path : _assets) {
        replaceFirst(path, ".atf", ".png");
        // Example: "a/b.atf" has become "a/b.png" above; if the store has no such file it turns
        // back into "a/b.atf". Without a store the check is skipped and the .png name stays.
        if (Game::assetStore() && !Game::assets().exists(path)) {
            log("ATF " + _levelTag + ":" + Game::assets().root() + "/" + path);
            replaceFirst(path, ".png", ".atf");
        }
    }
}

LevelRef::~LevelRef() = default;

// ---------------------------------------------------------------- loading

void LevelRef::onAddedToStage() {
    // Three ways in: a level without files is built at once, a reset finds its files still loaded
    // and only fetches the tables again, and any other level loads first and reaches gameInit
    // through the callbacks.
    if (_assets.empty()) {
        gameInit();
    } else if (_isReset) {
        readTables();
        gameInit();
    } else {
        startLoading();
    }
}

void LevelRef::startLoading() {
    std::vector<std::string> loose, own;
    // Walks backwards, yet own keeps the given order because each path is inserted at its front;
    // loose ends up reversed. For level L, {a.mp3, L.xml, b.mp3, L.png} gives own {L.xml, L.png}
    // and loose {b.mp3, a.mp3}, with the background music added after.
    for (auto it = _assets.rbegin(); it != _assets.rend(); ++it) {
        const std::string& path = *it;
        // An xml file counts as a table, such as sound.xml or tips.xml, unless it is the level's
        // own <tag>.xml, which describes the library and must stay with its pictures.
        const bool table = path.find("xml") != std::string::npos && path.find(_levelTag + ".xml") == std::string::npos;
        if (path.find("mp3") != std::string::npos || table) {
            loose.push_back(path);
        } else {
            own.insert(own.begin(), path);
        }
    }
    loose.push_back("BGSound/" + _levelTag + ".mp3");
    auto& store = Game::assets();
    // The library first, then every other file as one entry.
    _hasLibrary = !own.empty();
    if (_hasLibrary) store.enqueueLibrary(_levelTag, own, _frameRate);
    store.enqueue(loose);
    // The queue may report after the level is gone. A weak pointer keeps the callback from
    // prolonging the level's life, and _left covers a level that is off the stage but still held
    // somewhere.
    std::weak_ptr<LevelRef> weak = std::static_pointer_cast<LevelRef>(self());
    store.loadQueue([weak](double ratio) {
        if (auto level = weak.lock(); level && !level->_left) level->onLoadProgress(ratio);
    });
}

void LevelRef::onLoadProgress(double ratio) {
    if (auto cloud = Game::cloud()) cloud->pro(ratio);
    if (ratio != 1) return;
    auto library = Game::assets().library(_levelTag);
    // Checked only when library files were queued; a level made of loose files alone has no
    // library to miss.
    if (_hasLibrary && (!library || !library->isComplete())) {
        // Without its own pictures the level could be neither seen nor won.
        log("关卡资源缺失或损坏", _levelTag);
        Game::leaveBrokenLevel(_levelTag);
        return;
    }
    readTables();
    loadCommonSounds();
}

// Either table may be null. The sound and hint methods test for that before they read rows.
void LevelRef::readTables() {
    _soundTable = Game::assets().xml("sound");
    _tipsTable = Game::assets().xml("tips");
}

// A second loading stage, needed because the sound table itself names the shared sounds. An item
// "commom/34" asks for "CommonSound/common_sound_33.mp3": the number in the table is one higher
// than the one in the file name.
void LevelRef::loadCommonSounds() {
    std::vector<std::string> paths;
    if (_soundTable) {
        for (auto item : _soundTable->child("sound").children("item")) {
            std::string text = item.attribute("sound").value();
            // Names without a slash belong to the level's own files, which are loaded already.
            if (text.find('/') == std::string::npos) continue;
            std::string path = "CommonSound/common_sound_" + std::to_string(commonNumber(text) - 1) + ".mp3";
            paths.push_back(path);
            log(path);
            // The original text is kept so that onRemovedFromStage can work out the same store
            // name and release the sound.
            _commonSounds.push_back(text);
        }
    }
    // With no shared sounds there is no second queue to wait for, so the level is built now.
    if (paths.empty()) {
        gameInit();
        return;
    }
    auto& store = Game::assets();
    store.enqueue(paths);
    std::weak_ptr<LevelRef> weak = std::static_pointer_cast<LevelRef>(self());
    store.loadQueue([weak](double ratio) {
        auto level = weak.lock();
        if (level && !level->_left && ratio == 1) level->gameInit();
    });
}

void LevelRef::gameInit() {
    // Several paths lead here, so the first call wins. _built is set before onInit, which stops a
    // nested call from building the level twice.
    if (_built || _left) return;
    _built = true;
    try {
        onInit();
    } catch (const std::exception& e) {
        log("关卡初始化失败", _levelTag, e.what());
        // Returns before the frame listener, status bar and music are set up, so a half-built
        // level never gets a frame.
        Game::leaveBrokenLevel(_levelTag);
        return;
    }
    addEventListener(EventType::EnterFrame, [this](Event&) {
        auto* app = Application::current();
        // No frame work while the game clock stands still, or while the level is not on the stage
        // under a parent.
        if (!app || gameClock().timeScale() == 0 || !isOnStage() || !parent()) return;
        onFrame();
    });
    state();
    Game::playBGSound(std::nullopt);
    Game::playBGSound(_levelTag);
}

void LevelRef::state() {
    auto bar = std::make_shared<GameState>();
    // Held weakly here; the scene stack owns the bar, and refreshGold does nothing once it is
    // gone.
    _curState = bar;
    Game::pushObject(bar);
}

void LevelRef::refreshGold() {
    if (auto bar = _curState.lock()) bar->refreshState();
}

// ---------------------------------------------------------------- outcomes

void LevelRef::gameOver(const std::string& caption) {
    log("调用GameOver");
    // Only the first outcome counts: a later win or loss finds _gameState set and is ignored. The
    // panel is not opened here; dispatchOutcome does that at the end of a frame.
    if (!_gameState.empty() || _left) return;
    _gameState = "gameOver";
    _gameMessage = caption;
    reportOutcome();
    WugoSDKConfig::gameOver(_levelTag);
    ++loseTimes;
    // How many losses go to one ad, 3 by default and also when the setting reads 0. With 3, the
    // first two losses only count, and the third sets the counter back to 0 and shows the ad.
    double hz = WugoSDKConfig::getOnlineNumber("loseHz", "3");
    if (hz == 0) hz = 3;
    if (static_cast<double>(loseTimes) == hz) {
        loseTimes = 0;
        WugoSDKConfig::showAd();
    }
}

void LevelRef::gameWin(const std::string& caption) {
    if (!_gameState.empty() || _left) return;
    _gameState = "gameWin";
    _gameMessage = caption;
    reportOutcome();
    WugoSDKConfig::gameWin(_levelTag);
    const int i = Game::getLevelIndex(_levelTag);
    // Indexes start at 0, so the last level, index 23, has no successor and pays no reward.
    if (i + 1 < LevelTotal) {
        // The reward and the unlock are one save: a kill between them would pay twice later.
        Game::transaction([&] {
            auto next = Game::getLevelNameFormIndex(i + 1);
            // Must be tested before the unlock below. The 10 coins are paid only while the next
            // level is still locked, so winning the same level again adds nothing.
            if (next && !Game::isUnlock(*next)) {
                Game::save("reLevelTag", i);
                consoleLine("当前关卡" + std::to_string(i));
                Game::addGold(10);
            }
            if (next) Game::unlock(*next);
        });
    }
}

void LevelRef::reportOutcome() const {
    // Emits a record only when a headless driver is active; in a normal run this does nothing.
    if (auto* driver = HeadlessDriver::active())
        driver->emit({{"ev", "outcome"}, {"level", _levelTag}, {"state", _gameState}, {"caption", _gameMessage}});
}

void LevelRef::dispatchOutcome() {
    if (_gameState == "gameOver" || _gameState == "gameWin") {
        const std::string tag = _gameState;
        // Any text other than the two outcomes makes this a one-time step. It must not be empty,
        // or gameOver and gameWin would accept a second outcome. The tag is copied first because
        // showResult still needs it.
        _gameState = "ed";
        showResult(tag);
    }
}

void LevelRef::showResult(const std::string& tag) {
    log(tag == "gameOver" ? "GameOver" : "GameWin");
    // Pending timeouts of the level are dropped first, so none of them fires behind the result
    // panel.
    removeAllTimeout();
    auto panel = std::make_shared<GameOverLayer>(_gameMessage, tag);
    Game::pushObject(panel);
    panel->align(*panel);
}

void LevelRef::pause() {
    // While this is set, onFrame holds back a recorded outcome; the panel then appears on a frame
    // after resume.
    _pause = true;
    Game::setGlobalVolume(0);
    WugoSDKConfig::pause();
    ++pauseTimes;
    if (WugoSDKConfig::isMultipleOf("pauseHz", "1", pauseTimes)) WugoSDKConfig::showAd();
    onStop();
}

void LevelRef::resume() {
    _pause = false;
    Game::setGlobalVolume(1);
    onPlay();
}

void LevelRef::lockRes() {
    log("资源锁定");
    // Makes onRemovedFromStage keep the children, listeners and loaded files, which a replay
    // relies on when it skips loading. Sounds, timeouts and the per-frame tables are cleared all
    // the same.
    _isLock = true;
}

// ---------------------------------------------------------------- leaving

void LevelRef::onRemovedFromStage() {
    // Set before anything is torn down, so a callback that fires during the steps below already
    // sees the level as left.
    _left = true;
    // Another level may have become the current one by now; its entry must not be cleared.
    if (Game::currentLevel().get() == this) Game::setCurrentLevel(nullptr);
    AudioSystem::stopAll();
    Game::playBGSound(std::nullopt);
    Game::clearAllSoundChannel();
    removeAllTimeout();
    if (!_isLock) {
        // Tweens of the scene end with it, so their callbacks never reach a later scene.
        std::vector<DisplayObject*> stack{this};
        while (!stack.empty()) {
            DisplayObject* o = stack.back();
            stack.pop_back();
            scheduler().removeTweens(o);
            if (auto* sprite = dynamic_cast<Sprite*>(o)) {
                for (const auto& c : sprite->children())
                    stack.push_back(c.get());
            }
        }
        // An exception while disposing children must not stop the release of the files further
        // down.
        try {
            removeChildren(0, -1, true);
        } catch (...) {
        }
        removeEventListeners();
        // A level taken off the stage after the game ended has no store left to give its files back to.
        if (Game::hasAssets()) {
            auto& store = Game::assets();
            store.removeLibrary(_levelTag);
            store.remove("sound");
            store.remove("tips");
            for (const auto& text : _commonSounds)
                store.remove("common_sound_" + std::to_string(commonNumber(text) - 1));
            // The tag is also the store name of the background music, which startLoading queued
            // apart from the library, so removing the library does not cover it.
            store.remove(_levelTag);
        }
        _commonSounds.clear();
    }
    _scripts.clear();
    _frameObjects.clear();
    _autoDepth.clear();
    _highlighted.clear();
    _effects.clear();
}

// ---------------------------------------------------------------- symbols

template <class T> std::shared_ptr<T> LevelRef::createOwn(const std::string& kind, const std::string& name) {
    // A name without an underscore gets its kind as prefix: createSprite("man") looks for
    // "spr_man". A name that has one is taken as complete, so "left_hand" is looked up as it
    // stands.
    const std::string full = name.find('_') == std::string::npos ? kind + "_" + name : name;
    auto own = Game::assetStore() ? Game::assets().library(_levelTag) : nullptr;
    // The level's own library comes first, the shared symbols second, so a level can replace a
    // shared symbol by one of the same name. A symbol of another type than T ends as null in the
    // cast below.
    DisplayObjectPtr made = own && own->has(kind, full) ? own->create(full) : Game::createSymbol(full);
    return std::dynamic_pointer_cast<T>(made);
}

SpritePtr LevelRef::createSprite(const std::string& name) { return createOwn<Sprite>("spr", name); }

LevelRef::MovieClipPtr LevelRef::createMovieClip(const std::string& name) {
    auto clip = createOwn<MovieClip>("mc", name);
    if (clip) clip->gotoAndPlay(0);
    return clip;
}

std::shared_ptr<Image> LevelRef::createImage(const std::string& name) { return createOwn<Image>("img", name); }

ButtonPtr LevelRef::createButton(const std::string& name) { return createOwn<Button>("btn", name); }

std::shared_ptr<Image> LevelRef::createCommonImg(const std::string& name) {
    std::string bare = name;
    // Both "manDie" and "img_manDie" lead to "img_manDie". Adding the prefix here also covers
    // names such as "bg_2", which createOwn would otherwise take as complete.
    replaceFirst(bare, "img_", "");
    return createImage("img_" + bare);
}

template <class T> std::shared_ptr<T> LevelRef::createScene(const std::string& symbol) {
    std::shared_ptr<T> scene;
    // Decided at compile time: MovieClip goes through createMovieClip and starts playing, anything
    // else is made as a sprite. A missing symbol is logged and returned as null, so callers must
    // test the result.
    if constexpr (std::is_same_v<T, MovieClip>)
        scene = createMovieClip(symbol);
    else
        scene = createSprite(symbol);
    if (!scene) log(_levelTag + ": no " + symbol + ", the scene stays empty");
    return scene;
}

template <class T> std::shared_ptr<T> LevelRef::addScene(const std::string& symbol) {
    auto scene = createScene<T>(symbol);
    if (scene) addChild(scene);
    return scene;
}

// The template's body is in this source file, so other source files can link only to the versions
// instantiated here: Sprite and MovieClip.
template SpritePtr LevelRef::addScene<Sprite>(const std::string&);
template LevelRef::MovieClipPtr LevelRef::addScene<MovieClip>(const std::string&);

LevelRef::MovieClipPtr LevelRef::addSceneBg() {
    auto bg = createScene<MovieClip>("mc_bg");
    if (!bg) return nullptr;
    // Centres the scene; one that is 200 wider than the stage gets x -100, so both sides overhang
    // equally.
    bg->setX((stageWidth() - sceneWidth) / 2);
    bg->setY(0);
    bg->setTouchGroup(false);
    addChild(bg);
    return bg;
}

std::shared_ptr<Image> LevelRef::addBackground(const std::string& name) {
    auto bg = createCommonImg(name);
    if (!bg) return nullptr;
    // Index 0 puts the picture behind whatever the level has already added.
    addChildAt(bg, 0);
    align(*bg);
    return bg;
}

void LevelRef::moveBy(const DisplayObjectPtr& object, double seconds, double dx, double dy, Fn arrived) {
    // The target is worked out once, from the position at the call: an object at x 50 with dx 30
    // goes to 80. The callback is dropped if the level has left by then.
    animate(object, seconds, {{"x", object->x() + dx}, {"y", object->y() + dy}})->onComplete([this, arrived] {
        if (!hasLeft() && arrived) arrived();
    });
}

std::shared_ptr<engine::Tween> LevelRef::walk(const DisplayObjectPtr& mover, const MovieClipPtr& walker,
                                              double seconds, const Props& props, Fn arrived) {
    auto tween = animate(mover, seconds, props);
    if (!tween) return nullptr;
    // The mover is what travels and the walker is the clip that shows the steps; they may be
    // different objects. The walker changes to its walking frame only when a tween exists, and
    // goes back to frame 0 on arrival.
    if (walker) walker->gotoAndStop("walk");
    std::weak_ptr<MovieClip> weakWalker = walker;
    tween->onComplete([this, weakWalker, arrived = std::move(arrived)] {
        if (hasLeft()) return;
        if (auto w = weakWalker.lock()) w->gotoAndStop(0);
        if (arrived) arrived();
    });
    return tween;
}

LevelRef::MovieClipPtr LevelRef::createCommonMovieClip(const std::string& name) {
    std::string bare = name;
    replaceFirst(bare, "mc_", "");
    auto clip = createMovieClip("mc_" + bare);
    if (clip) clip->gotoAndPlay(0);
    return clip;
}

LevelRef::MovieClipPtr LevelRef::createDialog(const std::string& color, const std::string& text, double size,
                                              bool mirrored) {
    auto clip = createMovieClip("mc_Dialog");
    if (!clip) return nullptr;
    // The colour selects two things: the frame label here and, for a mirrored bubble, the child
    // "<color>_box" below. It has to be one of the labels blue, green or orange.
    clip->gotoAndStop(color);
    if (auto word = clip->getChild<TextField>("word")) {
        word->setText(text);
        TextFormat format = word->format();
        // The given size is scaled, so 20 becomes 14.
        format.size = size * 0.7;
        word->setFormat(format);
    }
    if (mirrored) {
        // Only the box is flipped, not the whole clip, so the text stays readable.
        if (auto box = clip->getChildByName(color + "_box")) box->setScaleX(-1);
    }
    return clip;
}

std::shared_ptr<Image> LevelRef::hitManDie(const SpritePtr& target, double x, double y, bool isShowPalm,
                                           Fn failCallback, double moveX, double moveY, bool isLeftHand,
                                           Fn downCallback) {
    // The picture starts 220 above y at scale 0.6, grows and moves for 0.3 s, calls downCallback,
    // then sinks by 100 for 1.8 s and calls failCallback. Together that is 2.1 s, the delay used
    // below when there is no picture.
    auto image = createCommonImg("manDie");
    if (!image) {
        // Without the picture the ending still runs its course, on the picture's timing.
        if (downCallback) setTimeout(0.3, downCallback);
        if (failCallback) setTimeout(2.1, failCallback);
        return nullptr;
    }
    image->setScale(0.6);
    image->setX(x);
    image->setY(y - 220);
    if (target) target->addChild(image);
    // The tween callbacks hold the level and picture weakly: if either is gone after the first
    // tween, or the level has left, the sequence ends without further callbacks.
    std::weak_ptr<LevelRef> weak = std::static_pointer_cast<LevelRef>(self());
    std::weak_ptr<Image> weakImage = image;
    animate(image, 0.3, {{"scale", 1}, {"x", x + moveX}, {"y", y - 220 + moveY}})
        ->onComplete([weak, weakImage, failCallback, downCallback] {
            auto level = weak.lock();
            auto img = weakImage.lock();
            if (!level || level->_left || !img) return;
            if (downCallback) downCallback();
            level->animate(img, 1.8, {{"y", img->y() + 100}})->onComplete([weak, failCallback] {
                auto lv = weak.lock();
                if (lv && !lv->_left && failCallback) failCallback();
            });
        });
    if (isShowPalm && target) {
        auto palm = createCommonImg(isLeftHand ? "left" : "right");
        if (palm) {
            palm->setX(x);
            palm->setY(y - 320);
            target->addChild(palm);
            // The palm was added on top; taking over the picture's index moves it just behind the
            // picture.
            target->setChildIndex(palm.get(), target->getChildIndex(image.get()));
        }
    }
    return image;
}

// ---------------------------------------------------------------- sounds

std::string LevelRef::soundNameOf(const std::string& soundText) {
    // The result must equal the name used for loading and releasing: "commom/34" becomes
    // "common_sound_33", and a name without a slash stays as it is.
    if (soundText.find('/') == std::string::npos) return soundText;
    return "common_sound_" + std::to_string(commonNumber(soundText) - 1);
}

std::optional<pugi::xml_node> LevelRef::getSoundConfig(int rowId) const {
    if (!_soundTable) return std::nullopt;
    for (auto item : _soundTable->child("sound").children("item")) {
        // A missing id also reads as 0, so the second test keeps such a row from answering a
        // request for id 0.
        if (item.attribute("id").as_int() == rowId && !item.attribute("id").empty()) return item;
    }
    return std::nullopt;
}

int LevelRef::playEffect(int rowId, Fn onSounded) {
    // -1 means nothing was started or scheduled. Any other result is an id for removeSoundFormID
    // and getSoundChannel, although its channel is null if the sound was not found or its delay
    // has not passed.
    if (_left || !isOnStage() || !parent()) return -1;
    if (!_soundTable) {
        log("警告：未配置sound.xml文件");
        return -1;
    }
    auto row = getSoundConfig(rowId);
    if (!row) {
        log("警告：sound.xml未配置id为" + std::to_string(rowId) + "的音效");
        return -1;
    }
    const int id = ++_effectCount;
    const std::string name = soundNameOf(row->attribute("sound").value());
    // The table gives seconds; they are cut to whole milliseconds, so 1.2345 becomes 1234.
    // playEffectName divides by 1000 again.
    const double startMs = std::trunc(row->attribute("start").as_double(0) * 1000);
    const int loop = row->attribute("loop").as_int(0);
    const double delay = row->attribute("delay").as_double(0);
    if (delay == 0) {
        auto channel = playEffectName(name, loop, startMs, onSounded, id);
        _effects[id].channel = channel;
        if (channel && !row->attribute("volume").empty()) {
            // Set after playEffectName, which applies the general effect volume. The row's value
            // replaces that volume instead of scaling it: 0.5 plays at 0.5 even if the player
            // chose 0.2. A player's setting of 0 still silences it.
            channel->setVolume(Game::getEffectVolume() == 0 ? 0 : row->attribute("volume").as_double());
        }
    } else {
        // The entry without a channel marks the sound as scheduled. Removing it with
        // removeSoundFormID cancels the start, since the timer looks the id up before it plays.
        _effects[id] = Effect{};
        std::weak_ptr<LevelRef> weak = std::static_pointer_cast<LevelRef>(self());
        setTimeout(delay, [weak, id, name, loop, startMs, onSounded] {
            auto level = weak.lock();
            if (!level || level->_left) return;
            auto it = level->_effects.find(id);
            if (it == level->_effects.end()) return; // removed before it started
            auto channel = level->playEffectName(name, loop, startMs, onSounded, id);
            // Looked up again because the map may have changed while the sound was being started;
            // the earlier iterator is not reused.
            auto again = level->_effects.find(id);
            if (again != level->_effects.end()) again->second.channel = channel;
        });
    }
    return id;
}

LevelRef::ChannelPtr LevelRef::playEffectName(const std::string& name, int loop, double startMs, Fn onSounded,
                                              int effectId) {
    auto sound = Game::assetStore() ? Game::assets().sound(name) : nullptr;
    if (!sound) {
        log("警告：找不到音效", name);
        return nullptr;
    }
    auto channel = sound->play(startMs / 1000, loop);
    if (!channel) return nullptr;
    std::weak_ptr<LevelRef> weak = std::static_pointer_cast<LevelRef>(self());
    // The listener is stored in the channel, so a strong pointer to the channel in it would keep
    // the channel alive by itself.
    std::weak_ptr<SoundChannel> weakChannel = channel;
    channel->addEventListener(EventType::SoundComplete, [weak, weakChannel, onSounded, effectId](Event&) {
        // Done before the level is tested, so the channel leaves the game's list even when the
        // level is gone.
        if (auto ch = weakChannel.lock()) Game::cannelMonitorSoundChannel(ch);
        auto level = weak.lock();
        if (!level || level->_left) return;
        // Called before the entry is erased, so the callback can still find its channel by the id.
        if (onSounded) onSounded();
        level->_effects.erase(effectId);
    });
    Game::monitoringSoundChannel(channel);
    Game::applyEffectSoundConfig(channel);
    return channel;
}

void LevelRef::removeSoundFormID(int effectId) {
    auto it = _effects.find(effectId);
    // An id that is unknown, already finished or -1 is ignored.
    if (it == _effects.end()) return;
    if (it->second.channel) it->second.channel->stop();
    _effects.erase(it);
}

LevelRef::ChannelPtr LevelRef::getSoundChannel(int effectId) const {
    auto it = _effects.find(effectId);
    return it == _effects.end() ? nullptr : it->second.channel;
}

// ---------------------------------------------------------------- hints

std::string LevelRef::tipsString() const {
    // The first row whose id equals the current tips value supplies the message. Without a table,
    // or without such a row, the player gets a fixed sentence instead of an empty hint.
    if (!_tipsTable) return "亲，你没有配置tips.xml文件喔";
    for (auto item : _tipsTable->child("tips").children("item")) {
        if (tips == item.attribute("id").value()) return item.attribute("message").value();
    }
    return "这是个无效的提示ID[" + tips + "]，我没办法给你提示。";
}

bool LevelRef::tipsIsRight() const {
    if (!_tipsTable) return false;
    for (auto item : _tipsTable->child("tips").children("item")) {
        // Only the exact text "true" counts; a missing attribute, table or row gives false.
        if (tips == item.attribute("id").value()) return std::string(item.attribute("right").value()) == "true";
    }
    return false;
}

// ---------------------------------------------------------------- frame scripts

void LevelRef::addScript(const MovieClipPtr& clip, int n, Fn fn) {
    if (!clip || _left) return;
    // Each clip has one record with two parallel lists, frame and func. Frames are counted from 1
    // by the caller and stored from 0 to match currentFrame: n 10 is kept as 9. The clip is held
    // weakly, so a script does not keep it alive.
    for (auto& [key, record] : _scripts) {
        if (key == clip.get()) {
            record.frame.push_back(n - 1);
            record.func.push_back(std::move(fn));
            return;
        }
    }
    ScriptRecord record;
    record.clip = clip;
    record.frame.push_back(n - 1);
    record.func.push_back(std::move(fn));
    _scripts.emplace_back(clip.get(), std::move(record));
}

std::string LevelRef::touchedName(const engine::Touch& touch) {
    const engine::DisplayObject* target = touch.target.get();
    if (!target) return {};
    // A touch often lands on an unnamed part inside a named object, so the parent's name is used
    // then. Without a target, or without a name on either, the result is empty.
    if (!target->name().empty() || !target->parent()) return target->name();
    return target->parent()->name();
}

void LevelRef::playOnFrom(const MovieClipPtr& clip, int frame) {
    if (!clip) return;
    clip->gotoAndPlay(frame);
    // Marks the frame as already seen, so its script does not fire on the jump. The frame counts
    // from 0 here, unlike addScript's n: playOnFrom(clip, 9) passes over the script added with n
    // 10 until the clip leaves that frame and comes back.
    for (auto& [key, record] : _scripts) {
        if (key == clip.get()) record.ifFrame = clip->currentFrame();
    }
}

void LevelRef::removeScript(const MovieClipPtr& clip, std::optional<int> n) {
    auto it = std::find_if(_scripts.begin(), _scripts.end(), [&](const auto& e) { return e.first == clip.get(); });
    if (it == _scripts.end()) return;
    // Without a frame number all scripts of the clip go; with one, the first entry for that frame
    // goes.
    if (!n) {
        _scripts.erase(it);
        return;
    }
    auto& record = it->second;
    auto at = std::find(record.frame.begin(), record.frame.end(), *n - 1);
    if (at == record.frame.end()) return;
    const auto k = at - record.frame.begin();
    record.frame.erase(at);
    // Both lists lose the same index, or the remaining frames would be paired with the wrong
    // functions.
    record.func.erase(record.func.begin() + k);
    if (record.frame.empty()) _scripts.erase(it);
}

void LevelRef::runFrameScripts() {
    // What is registered during this step counts from the next one: each record is looked at
    // with the entries it had when the step began.
    // The list is a member so that a steady frame allocates nothing.
    auto& seen = _scriptsSeen;
    seen.clear();
    for (const auto& [key, record] : _scripts)
        seen.emplace_back(key, record.frame.size());
    for (const auto& [seenKey, entries] : seen) {
        // A plain copy: clang 14 cannot capture a structured binding.
        MovieClip* const key = seenKey;
        // Searched anew for each entry, because a script run earlier in this step may have added
        // or erased records and moved the others.
        auto it = std::find_if(_scripts.begin(), _scripts.end(), [&](const auto& e) { return e.first == key; });
        if (it == _scripts.end()) continue;
        ScriptRecord& record = it->second;
        auto clip = record.clip.lock();
        if (!clip) continue;
        const int f = clip->currentFrame();
        // The smaller count leaves out entries added during this step and stays within the list if
        // some were removed.
        const std::size_t limit = std::min(entries, record.frame.size());
        std::optional<std::size_t> k;
        for (std::size_t i = 0; i < limit; ++i) {
            // The first entry for the frame wins; a second one on the same frame runs only after
            // the first has been removed.
            if (record.frame[i] == f) {
                k = i;
                break;
            }
        }
        // Fires on arrival at a frame, not while staying there, so a clip stopped on its script's
        // frame runs it once. A frame passed over between two steps is not noticed.
        if (f != record.ifFrame && k) {
            // Written before the call, since the function may erase the record and leave this
            // reference dangling.
            record.ifFrame = f;
            Fn fn = record.func[*k]; // the call may change the table
            if (fn) fn();
            // The script may have ended the level, which clears the table.
            if (_left) return;
        } else {
            record.ifFrame = f;
        }
    }
}

void LevelRef::addToFrame(const DisplayObjectPtr& object) {
    // Duplicates are kept: an object added twice is called twice a frame, and removeToFrame takes
    // out one entry at a time.
    if (object) _frameObjects.push_back(object);
}

void LevelRef::removeToFrame(const DisplayObjectPtr& object) {
    auto it = std::find_if(_frameObjects.begin(), _frameObjects.end(),
                           [&](const auto& w) { return w.lock() == object; });
    if (it != _frameObjects.end()) _frameObjects.erase(it);
}

void LevelRef::pushAutoChindIndex(const DisplayObjectPtr& object) {
    if (object) _autoDepth.push_back(object);
}

void LevelRef::runAutoDepth() {
    std::vector<DisplayObjectPtr> objects;
    for (const auto& w : _autoDepth) {
        if (auto o = w.lock(); o && o->parent()) objects.push_back(o);
    }
    if (objects.empty()) return;
    int m = 999;
    // The lowest index among the objects is the base for all of them, so they are expected to
    // share a parent. Objects at 3, 5 and 7 are laid out at 3, 4 and 5 in order of y, the largest
    // y in front.
    for (const auto& o : objects)
        m = std::min(m, o->parent()->getChildIndex(o.get()));
    // Stable, so objects with equal y keep the order in which they were registered and do not
    // flicker.
    std::stable_sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a->y() < b->y(); });
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (auto* p = objects[i]->parent()) p->setChildIndex(objects[i].get(), m + static_cast<int>(i));
    }
}

void LevelRef::obvious(const std::vector<DisplayObjectPtr>& objects) {
    // A running highlight is not replaced; unobvious must be called before other objects can be
    // lit.
    if (!_highlighted.empty()) return;
    for (const auto& o : objects)
        if (o) _highlighted.push_back(o);
}

void LevelRef::unobvious() {
    for (const auto& w : _highlighted) {
        if (auto o = w.lock()) {
            // The filter made by pulseHighlight is disposed before it is detached from the object.
            if (auto f = o->filter()) f->dispose();
            o->setFilter(nullptr);
        }
    }
    _highlighted.clear();
}

void LevelRef::pulseHighlight() {
    if (_highlighted.empty()) return;
    _brightness += _brightnessStep;
    // The step changes sign at either limit, so the brightness swings between about 0 and 0.6, the
    // same for all lit objects.
    if (_brightness >= 0.6 || _brightness <= 0) _brightnessStep = -_brightnessStep;
    for (const auto& w : _highlighted) {
        auto o = w.lock();
        if (!o) continue;
        // Each frame gives the object a new filter, so the previous one is disposed first.
        if (auto f = o->filter()) f->dispose();
        auto filter = std::make_shared<ColorMatrixFilter>();
        filter->adjustBrightness(_brightness);
        o->setFilter(filter);
    }
}

void LevelRef::onFrame() {
    runFrameScripts();
    // A script may have taken the level off the stage; the rest of the frame then has nothing to
    // work on.
    if (_left) return;
    // Loops over a copy, because an object's onFrame may add or remove entries in the list.
    for (const auto& w : std::vector(_frameObjects)) {
        if (auto o = w.lock()) {
            if (auto* frameObject = dynamic_cast<FrameObject*>(o.get())) frameObject->onFrame();
        }
    }
    // Runs after the scripts and frame objects, so the order reflects the positions they have just
    // set.
    runAutoDepth();
    ++gameTimeMath;
    pulseHighlight();
    // Last, so an outcome recorded anywhere in this frame is shown in the same frame, unless the
    // level is paused.
    if (!_pause) dispatchOutcome();
}

} // namespace wugo
