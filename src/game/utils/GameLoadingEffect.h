#pragma once
// The transition curtain: covers the screen while the scene changes and shows a level's loading
// percentage. Made once by the first scene change and never removed; it moves back to the top of
// the root whenever it animates.
#include "engine/display/MovieClip.h"
#include "engine/display/Quad.h"
#include "engine/display/TextField.h"
#include "engine/render/PictureWait.h"
#include "game/ToolsRef.h"

namespace wugo {

class GameLoadingEffect : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameLoadingEffect";
    std::string className() const override { return CLASS_NAME; }

    void onInit() override;
    // Covers the screen; once covered, runs the callback (the last one given) once.
    void reset(Fn callback = {});
    // Uncovers the screen if it is covered or covering; `fn` runs when the uncovering ends. In a
    // window the uncovering starts once the new scene's pictures have reached the renderer (on
    // a later frame); headless, where pictures wait for a screenshot, at once.
    void close(Fn fn = {});
    // Shows the loading percentage of a ratio from 0 to 1.
    void pro(double ratio);
    // True while the clip's current label is "open" (covering or covered).
    bool isOpen() const;
    // "idle", "covering", "covered" or "uncovering".
    std::string state() const;
    // The text the curtain shows now.
    std::string text() const;

protected:
    // The curtain stays a child of the root for good; being taken off the stage keeps its content.
    void onRemovedFromStage() override {}

private:
    void blockInput(bool block);
    void toTop();
    void onClipComplete();
    void setText(const std::string& text);
    void uncover();

    engine::MovieClipPtr _clip;
    std::shared_ptr<engine::Quad> _blocker;
    std::shared_ptr<engine::TextField> _txt;
    Fn _coverCallback;
    Fn _closeCallback;
    bool _uncoverWhenReady = false;
    engine::PictureWait _newScreenShown;
};

} // namespace wugo
