#pragma once
// The game's global services: the scene stack (scene changes behind the curtain, overlays, the
// toast), the save store, the level catalogue, progression and coins, and the sound service.
// Every screen change goes through here.
#include "engine/assets/AssetStore.h"
#include "engine/audio/SoundChannel.h"
#include "engine/store/KeyValueStore.h"
#include "game/ToolsRef.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pugi {
class xml_document;
}

namespace wugo {

class GameLoadingEffect;
class GameTips;
class LevelRef;

// A screen class: its name and how to make one.
struct ScreenClass {
    std::string name;
    std::function<ToolsRefPtr()> make;
    explicit operator bool() const { return static_cast<bool>(make); }
    // The class's text form, as log lines show it.
    std::string toString() const { return make ? "[class " + name + "]" : "null"; }
};

template <class T> ScreenClass screenClass() {
    return {T::CLASS_NAME, [] { return std::make_shared<T>(); }};
}

class Game {
public:
    using ChannelPtr = std::shared_ptr<engine::SoundChannel>;

    // ---- the run ----
    // Services of a new run: the asset store and the save store in `storeFolder`.
    static void begin(std::shared_ptr<engine::AssetStore> assets, const std::string& storeFolder);
    // Game services of the boot object: the host facade's set-up.
    static void init();
    // Ends the run as a player closing the program would: what is unsaved is saved, every
    // service forgotten.
    static void end();

    static engine::AssetStore& assets() { return *_assets; }
    // False before begin() and after end(): what outlives the game must not ask for its assets.
    static bool hasAssets() { return _assets != nullptr; }
    static const std::shared_ptr<engine::AssetStore>& assetStore() { return _assets; }
    // A symbol of the loaded libraries by name (the prefix gives the kind); null, logged, when
    // no library has it.
    static DisplayObjectPtr createSymbol(const std::string& name);
    template <class T> static std::shared_ptr<T> create(const std::string& name) {
        return std::dynamic_pointer_cast<T>(createSymbol(name));
    }

    // ---- scene stack ----
    static void setRoot(const ToolsRefPtr& root) { _root = root; }
    static const ToolsRefPtr& root() { return _root; }
    static const std::shared_ptr<GameLoadingEffect>& cloud() { return _cloud; }
    static const std::shared_ptr<LevelRef>& currentLevel() { return _currentLevel; }
    static void setCurrentLevel(std::shared_ptr<LevelRef> level) { _currentLevel = std::move(level); }

    // Replaces the scene by a new screen of the class (none: only covers), behind the curtain.
    static void startClass(const ScreenClass& screen, ScreenArgs args = {});
    template <class T, class... A> static void startClass(A&&... args) {
        startClass(screenClass<T>(), ScreenArgs{std::any(std::forward<A>(args))...});
    }
    // startClass, telling the player why once the new screen is there (a message of the toast).
    static void returnTo(const ScreenClass& screen, ScreenArgs args, std::string message);
    // Leaves a level that cannot be played (its scene or its files are missing or damaged): back to
    // its intro card behind the curtain, with a message.
    static void leaveBrokenLevel(const std::string& className);
    static constexpr const char* BrokenLevelMessage = "关卡文件缺失或损坏，暂时无法进入";
    // Replaces the scene by a new level of that class, behind the curtain.
    static void startGame(const std::string& className, bool isReset = false);
    // A new screen of the class on top of the root; with arguments, onData gets them first.
    static ToolsRefPtr pushClass(const ScreenClass& screen, std::optional<ScreenArgs> args = std::nullopt);
    // (Two overloads rather than a defaulted optional: moving a disengaged optional through the
    // template makes GCC warn of members that may be used uninitialised.)
    template <class T> static std::shared_ptr<T> pushClass() {
        return std::static_pointer_cast<T>(pushClass(screenClass<T>()));
    }
    template <class T> static std::shared_ptr<T> pushClass(ScreenArgs args) {
        return std::static_pointer_cast<T>(pushClass(screenClass<T>(), std::optional<ScreenArgs>(std::move(args))));
    }
    static void pushObject(const DisplayObjectPtr& object);
    // Removes and disposes every child of the root but the curtain (the toast is only removed).
    static void removeAll();
    // Replays the current level, keeping its loaded resources.
    static void reset();
    static void next();
    // The intro card of the next level, or the all-cleared screen after the last.
    static void nextLevel();
    // The topmost child of the root of that class, or null.
    template <class T> static std::shared_ptr<T> getDisplayObjectFormClass() {
        if (!_root) return nullptr;
        const auto& children = _root->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto found = std::dynamic_pointer_cast<T>(*it)) return found;
        }
        return nullptr;
    }
    // The toast.
    static void showMessage(const std::string& text);
    static const std::shared_ptr<GameTips>& toast() { return _tips; }

    // ---- save store ----
    // Sets and flushes: on disk when it returns (inside a transaction: with the transaction).
    static void save(const std::string& key, engine::StoreValue value);
    // Every save made by `changes` reaches the disk together, in one durable write: a program
    // killed meanwhile keeps all of them or none. Transactions may nest; the outermost writes.
    static void transaction(const std::function<void()>& changes);
    // Written without a flush; reaches the disk with the next flushed write.
    static void set(const std::string& key, engine::StoreValue value);
    static std::optional<engine::StoreValue> read(const std::string& key);
    static int readInt(const std::string& key);
    static double readNumber(const std::string& key);
    static std::string readString(const std::string& key);
    static bool readBoolean(const std::string& key);
    static engine::KeyValueStore* store() { return _store.get(); }

    // ---- catalogue ----
    static void initLevelConfig(std::shared_ptr<pugi::xml_document> document);
    static std::optional<std::string> getLevelData(const std::string& className, const std::string& attribute);
    static std::optional<std::string> getLevelName(const std::string& className);
    static int getLevelCount();
    static int getLevelIndex(const std::string& className);
    static std::optional<std::string> getLevelNameFormIndex(int index);

    // ---- progression and coins ----
    // The first start's 100 coins, marked as given, in one save (also when the coins were lost).
    static void storeFirstRunDefaults();
    static bool isUnlock(const std::string& className);
    static void unlock(const std::string& className);
    static void addGold(int amount);
    static bool consumeGold(int amount);
    static void addTips(int amount);
    static int getTips();
    // Adds the time since the last scene change to the play time (unless all levels are cleared).
    static void accountPlayTime();
    // Milliseconds of the play clock.
    static double now();

    // ---- sound ----
    static void playBGSound(const std::optional<std::string>& name);
    static const std::string& currentMusic() { return _musicName; }
    // Forgets which track plays, so that the next request starts it again.
    static void forgetMusicName() { _musicName.clear(); }
    static double getBGVolume();
    static double getEffectVolume();
    static void setBGVolume(double volume);
    static void setEffectVolume(double volume);
    static void applyBGSoundConfig(const ChannelPtr& channel);
    static void applyEffectSoundConfig(const ChannelPtr& channel);
    static void monitoringSoundChannel(const ChannelPtr& channel);
    static void cannelMonitorSoundChannel(const ChannelPtr& channel);
    static void clearAllSoundChannel();
    static const std::vector<ChannelPtr>& soundChannels() { return _effectChannels; }
    // An interface sound ("click", "win", "over") once at the effect volume, not registered.
    static void playUISound(const std::string& name);
    // Sets the mixer's global volume (0 mutes everything, 1 restores).
    static void setGlobalVolume(double volume);

private:
    static void addToRoot(const DisplayObjectPtr& object);

    static inline std::shared_ptr<engine::AssetStore> _assets;
    static inline std::unique_ptr<engine::KeyValueStore> _store;
    static inline int _transactionDepth = 0;
    static inline std::shared_ptr<pugi::xml_document> _catalogue;
    static inline ToolsRefPtr _root;
    static inline std::shared_ptr<GameLoadingEffect> _cloud;
    static inline std::shared_ptr<LevelRef> _currentLevel;
    static inline std::shared_ptr<GameTips> _tips;
    static inline std::string _musicName;
    static inline ChannelPtr _musicChannel;
    static inline std::vector<ChannelPtr> _effectChannels;
};

} // namespace wugo
