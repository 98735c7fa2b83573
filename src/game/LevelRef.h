#pragma once
// The base of every level scene. A level is named by its tag (its class name), which also names
// its symbol library, its asset folder, its music and its catalogue row.
//
// Life of a level: created by the scene stack and added to the root behind the covered curtain;
// it loads its files (the curtain shows the percentage) and the common effects its sound table
// names; gameInit builds the scene (onInit), pushes the in-level bar and starts the music; then
// touches, timers, tweens and frame scripts drive it until gameWin or gameOver, whose result
// panel opens on the next per-frame step in which the level is not paused. Leaving the stage
// stops its sounds and timers and, unless it is locked for a replay, releases what it loaded.
#include "engine/audio/SoundChannel.h"
#include "engine/display/Button.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "game/ToolsRef.h"

#include <map>
#include <optional>
#include <pugixml.hpp>

namespace engine {
struct Touch;
}

namespace wugo {

class GameState;

// An object with its own per-frame step, for addToFrame.
class FrameObject {
public:
    virtual ~FrameObject() = default;
    virtual void onFrame() = 0;
};

class LevelRef : public ToolsRef {
public:
    using ChannelPtr = std::shared_ptr<engine::SoundChannel>;
    using MovieClipPtr = engine::MovieClipPtr;

    // The tag, then the level's files (relative to the package).
    LevelRef(std::string levelTag, std::vector<std::string> assets = {});
    ~LevelRef() override;

    const std::string& levelTag() const { return _levelTag; }
    std::string className() const override { return _levelTag; }
    const std::vector<std::string>& assetList() const { return _assets; }

    // ---- hooks ----
    // The per-frame step; a level that overrides it calls the base's first.
    virtual void onFrame();
    virtual void onStop() {}
    virtual void onPlay() {}
    // The result panel's next button and the bar's skip button; true when the level handled it.
    virtual bool next() { return false; }
    virtual bool skip() { return false; }

    // ---- outcomes ----
    void gameWin(const std::string& caption = "请填写GameWin胜利文案");
    void gameOver(const std::string& caption = "请填写GameOver失败文案");
    // "", then "gameWin" or "gameOver", then "ed" once the result panel shows.
    const std::string& gameState() const { return _gameState; }
    const std::string& caption() const { return _gameMessage; }

    virtual void pause();
    virtual void resume();
    bool isPause() const { return _pause; }

    void onReset() { _isReset = true; }
    bool isReset() const { return _isReset; }
    // Keeps the library, sounds and tables loaded when this instance leaves (a replay follows).
    void lockRes();
    bool resLocked() const { return _isLock; }
    // Finishes the start-up: the scene, the bar, the music, the per-frame step.
    void gameInit();
    bool isBuilt() const { return _built; }
    // The coin balance changed: the in-level bar shows it.
    void refreshGold();
    std::shared_ptr<GameState> curState() const { return _curState.lock(); }

    // ---- symbols ----
    engine::SpritePtr createSprite(const std::string& name);
    MovieClipPtr createMovieClip(const std::string& name);
    std::shared_ptr<engine::Image> createImage(const std::string& name);
    engine::ButtonPtr createButton(const std::string& name);
    std::shared_ptr<engine::Image> createCommonImg(const std::string& name = "bgGreen");
    // The common background every scene stands on: the image at the canvas centre, child 0.
    std::shared_ptr<engine::Image> addBackground(const std::string& name = "bgGreen");
    MovieClipPtr createCommonMovieClip(const std::string& name = "boom");
    // The width the level scenes are drawn for: 860 authored units at the content scale.
    static constexpr double sceneWidth = 860 * 0.7;
    // The scene a level stands on: the symbol (a sprite, or a clip playing from frame 0) made and
    // added on top; the level places it. Null, with one log line, when the library lacks it: the
    // scene stays empty.
    template <class T> std::shared_ptr<T> addScene(const std::string& symbol);
    // The scene clip `mc_bg`, drawn as wide as sceneWidth: centred across the canvas with its top
    // on the canvas's top, touch grouping off so that its parts take touches themselves.
    MovieClipPtr addSceneBg();
    // Moves `mover` as animate does while `walker` steps on the spot on its "walk" label (the kit's
    // walk cycle); on arrival he stands again on frame 0 and then `arrived` runs, unless the level
    // has left the stage. The mover may be the walker or a container that carries him.
    std::shared_ptr<engine::Tween> walk(const DisplayObjectPtr& mover, const MovieClipPtr& walker, double seconds,
                                        const Props& props, Fn arrived = {});
    // Moves `object` by (dx, dy) in a straight line over `seconds`; `arrived` runs at the end,
    // unless the level has left the stage.
    void moveBy(const DisplayObjectPtr& object, double seconds, double dx, double dy, Fn arrived = {});
    MovieClipPtr createDialog(const std::string& color = "blue", const std::string& text = {}, double size = 22,
                              bool mirrored = false);
    std::shared_ptr<engine::Image> hitManDie(const engine::SpritePtr& target = nullptr, double x = 0, double y = 0,
                                             bool isShowPalm = false, Fn failCallback = {}, double moveX = 0,
                                             double moveY = 0, bool isLeftHand = true, Fn downCallback = {});

    // ---- sounds ----
    // Plays the row of the sound table; the effect id (from 2 up), or −1 when nothing plays.
    int playEffect(int rowId, Fn onSounded = {});
    ChannelPtr playEffectName(const std::string& name, int loop = 0, double startMs = 0, Fn onSounded = {},
                              int effectId = -1);
    void removeSoundFormID(int effectId);
    ChannelPtr getSoundChannel(int effectId) const;
    std::optional<pugi::xml_node> getSoundConfig(int rowId) const;

    // ---- hints ----
    std::string tips; // the current hint id, set by the hint panel
    std::string tipsString() const;
    bool tipsIsRight() const;

    // ---- frame scripts and per-frame services ----
    // Runs fn when the clip is seen on frame n (counted from 1) after another frame.
    void addScript(const MovieClipPtr& clip, int n, Fn fn);
    // The name a level's touch rules go by: the touched object's instance name, or its parent's
    // when it has none.
    static std::string touchedName(const engine::Touch& touch);
    // Plays the clip on from frame index `frame` as a clip that has already moved past it: a
    // script on that frame does not fire for the start. The level's step looks at its clips
    // before they advance in a frame, so a plain gotoAndPlay onto a scripted frame would run
    // that frame's script at once (a pour into a jug that starts on a lower content's frame).
    void playOnFrom(const MovieClipPtr& clip, int frame);
    // One registration (frame n, from 1) or, without n, all of the clip's.
    void removeScript(const MovieClipPtr& clip, std::optional<int> n = std::nullopt);
    void addToFrame(const DisplayObjectPtr& object);
    void removeToFrame(const DisplayObjectPtr& object);
    void pushAutoChindIndex(const DisplayObjectPtr& object);
    void obvious(const std::vector<DisplayObjectPtr>& objects);
    void unobvious();
    int gameTimeMath = 0;

    // Pauses in this run of the program, for the advertisement frequency.
    static inline int pauseTimes = 0;
    // Losses since the last interstitial.
    static inline int loseTimes = 0;

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;
    // True once the level has left the stage: what it started must not act any more.
    bool hasLeft() const { return _left; }

private:
    struct ScriptRecord {
        std::weak_ptr<engine::MovieClip> clip;
        std::vector<int> frame;
        std::vector<Fn> func;
        int ifFrame = -1;
    };
    struct Effect {
        ChannelPtr channel; // null while a delayed effect waits
    };

    void startLoading();
    void onLoadProgress(double ratio);
    void readTables();
    void loadCommonSounds();
    void state();
    void dispatchOutcome();
    // Tells the headless driver, when there is one, what was recorded.
    void reportOutcome() const;
    void showResult(const std::string& tag);
    void runFrameScripts();
    void runAutoDepth();
    void pulseHighlight();
    template <class T> std::shared_ptr<T> createOwn(const std::string& kind, const std::string& name);
    template <class T> std::shared_ptr<T> createScene(const std::string& symbol);
    static std::string soundNameOf(const std::string& soundText);

    std::string _levelTag;
    std::vector<std::string> _assets;
    double _frameRate = 60;
    std::string _gameState;
    std::string _gameMessage;
    bool _pause = false;
    bool _isReset = false;
    bool _isLock = false;
    bool _built = false;
    bool _hasLibrary = false; // the asset list names files of the level's own library
    bool _left = false;
    std::weak_ptr<GameState> _curState;

    std::shared_ptr<pugi::xml_document> _soundTable;
    std::shared_ptr<pugi::xml_document> _tipsTable;
    std::vector<std::string> _commonSounds;
    std::map<int, Effect> _effects;
    int _effectCount = 1;

    std::vector<std::pair<engine::MovieClip*, ScriptRecord>> _scripts;
    std::vector<std::pair<engine::MovieClip*, std::size_t>> _scriptsSeen; // records and their sizes at a step's start
    std::vector<std::weak_ptr<engine::DisplayObject>> _frameObjects;
    std::vector<std::weak_ptr<engine::DisplayObject>> _autoDepth;
    std::vector<std::weak_ptr<engine::DisplayObject>> _highlighted;
    double _brightness = 0;
    double _brightnessStep = 0.05;
};

using LevelRefPtr = std::shared_ptr<LevelRef>;

} // namespace wugo
