#include "game/utils/GameLoadingEffect.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "engine/render/Texture.h"
#include "game/Game.h"

#include <cmath>

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameLoadingEffectNeeds("CommonMenu", {
    {.symbol = "mc_loading", .labels = {"open", "close"}, .children = {"loadTxt"}},
});
} // namespace

using namespace engine;

void GameLoadingEffect::onInit() {
    if (!_clip) {
        _clip = Game::create<MovieClip>("mc_loading");
        if (_clip) {
            _clip->setLoop(false);
            _clip->setX((stageWidth() - _clip->width()) / 2);
            // The clip lives as long as the curtain, so it may call back into it.
            _clip->setOnComplete([this] { onClipComplete(); });
            addChild(_clip);
            if (auto loadTxt = _clip->getChild<MovieClip>("loadTxt")) {
                loadTxt->setTouchable(false);
                _txt = loadTxt->getChild<TextField>("txt");
                if (_txt) _txt->setTouchable(false);
            }
        }
        _blocker = Quad::create(stageWidth(), stageHeight(), 0x000000);
        _blocker->setAlpha(0);
        addChild(_blocker);
        addEventListener(EventType::EnterFrame, [this](Event&) {
            if (_uncoverWhenReady && _newScreenShown.ready()) uncover();
        });
    }
    reset();
}

void GameLoadingEffect::blockInput(bool block) {
    setTouchable(block);
    if (_blocker) _blocker->setTouchable(block);
}

void GameLoadingEffect::toTop() {
    if (auto* p = parent()) p->setChildIndex(this, p->numChildren() - 1);
}

void GameLoadingEffect::reset(Fn callback) {
    blockInput(true);
    _coverCallback = std::move(callback);
    _uncoverWhenReady = false;
    if (_clip) {
        _clip->gotoAndStop(0);
        _clip->gotoAndPlay("open");
    }
    // Covering: pictures still arriving are left out of the frame instead of waited for.
    RenderContext::setHoldBack(_clip != nullptr);
    toTop();
    setText("加载中");
    if (!_clip) onClipComplete(); // without its art the curtain still changes scenes
}

void GameLoadingEffect::close(Fn fn) {
    if (fn) _closeCallback = std::move(fn);
    if (!isOpen()) return;
    // The new screen asks before it builds (or while its pictures are still decoding): where
    // pictures arrive in the background, the curtain looks again each frame until the screen's
    // picture lacks none of them.
    if (RenderContext::picturesArriveInBackground()) {
        _uncoverWhenReady = true;
        _newScreenShown.begin();
        return;
    }
    uncover();
}

void GameLoadingEffect::uncover() {
    _uncoverWhenReady = false;
    blockInput(true);
    _clip->gotoAndPlay("close");
    toTop();
    RenderContext::setHoldBack(false);
}

void GameLoadingEffect::pro(double ratio) { setText(std::to_string(static_cast<int>(ratio * 100)) + "%"); }

bool GameLoadingEffect::isOpen() const { return _clip && _clip->currentLabel() == "open"; }

std::string GameLoadingEffect::state() const {
    if (!_clip) return "idle";
    const bool playing = _clip->isPlaying();
    if (_clip->currentLabel() == "open") return playing ? "covering" : "covered";
    return playing ? "uncovering" : "idle";
}

std::string GameLoadingEffect::text() const { return _txt ? _txt->text() : std::string(); }

void GameLoadingEffect::setText(const std::string& text) {
    if (_txt) _txt->setText(text);
}

void GameLoadingEffect::onClipComplete() {
    log("播放结束", _clip ? _clip->currentLabel() : std::string());
    // Taken first: a callback may start the next transition and store new ones.
    auto cover = std::move(_coverCallback);
    _coverCallback = nullptr;
    if (cover) cover();
    auto closed = std::move(_closeCallback);
    _closeCallback = nullptr;
    if (closed) closed();
    blockInput(false);
}

} // namespace wugo
