#include "engine/display/ClipHold.h"

#include "engine/display/MovieClip.h"

namespace engine {

void ClipHold::hold(Sprite& root) {
    if (auto* clip = dynamic_cast<MovieClip*>(&root)) holdOne(*clip);
    holdIn(root);
}

void ClipHold::holdIn(Sprite& container) {
    for (const auto& child : container.children()) {
        auto* sprite = dynamic_cast<Sprite*>(child.get());
        if (!sprite) continue;
        if (auto* clip = dynamic_cast<MovieClip*>(sprite)) holdOne(*clip);
        holdIn(*sprite);
    }
}

void ClipHold::holdOne(MovieClip& clip) {
    if (!clip.isPlaying()) return;
    clip.stop();
    // A second hold before a release adds to the first: what the first stopped is not playing.
    auto owned = std::static_pointer_cast<MovieClip>(clip.weak_from_this().lock());
    if (owned) _held.push_back({owned, clip.commandCount()});
}

void ClipHold::release() {
    // Playing on may raise events whose listeners hold again: work on a list of our own.
    std::vector<Held> held;
    held.swap(_held);
    for (const Held& h : held) {
        auto clip = h.clip.lock();
        if (clip && clip->commandCount() == h.commands) clip->playOn();
    }
}

} // namespace engine
