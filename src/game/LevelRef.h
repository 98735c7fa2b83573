#pragma once
// The base of every level scene. A level is named by its tag (its class name), which also names
// its symbol library, its asset folder, its music and its catalogue row.
#include "game/ToolsRef.h"

namespace wugo {

class LevelRef : public ToolsRef {
public:
    explicit LevelRef(std::string levelTag) : _levelTag(std::move(levelTag)) {}

    const std::string& levelTag() const { return _levelTag; }
    std::string className() const override { return _levelTag; }

    // Asked by Game::next; a level that handles "next" itself returns true.
    virtual bool next() { return false; }
    // Called on the new level of a replay, before it is added.
    virtual void onReset() { _isReset = true; }
    bool isReset() const { return _isReset; }
    // Keeps the level's library, sounds and tables loaded when it leaves (a replay follows).
    void lockRes() { _lockRes = true; }
    bool resLocked() const { return _lockRes; }

    // The outcome: "", then "gameWin" or "gameOver", then "ed" once the result panel shows.
    const std::string& gameState() const { return _gameState; }
    const std::string& caption() const { return _caption; }

    // True while the pause panel stands over the level.
    virtual bool isPaused() const { return false; }

    // The coin balance changed: the in-level bar shows it.
    virtual void refreshGold() {}

protected:
    void onRemovedFromStage() override;

    std::string _levelTag;
    std::string _gameState;
    std::string _caption;
    bool _isReset = false;
    bool _lockRes = false;
};

} // namespace wugo
