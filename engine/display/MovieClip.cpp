#include "engine/display/MovieClip.h"

#include "engine/core/EngineLog.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
// Fractional frame rates add up to whole frames only within rounding.
constexpr double kWholeFrame = 1 - 1e-9;

const std::shared_ptr<const ClipData>& emptyClip() {
    static const std::shared_ptr<const ClipData> empty = std::make_shared<ClipData>();
    return empty;
}
} // namespace

MovieClip::MovieClip(std::shared_ptr<const ClipData> data, double frameRate, Factory factory)
    : _data(data ? std::move(data) : emptyClip()), _frameRate(frameRate > 0 ? frameRate : 60),
      _factory(std::move(factory)), _loop(_data->loop) {
    _segmentEnd = std::max(0, totalFrames() - 1);
    if (totalFrames() > 0) showFrame(0);
    addEventListener(EventType::EnterFrame, [this](Event&) { onEnterFrame(); });
}

void MovieClip::setSpeedSource(std::function<double(const MovieClip&)> source) { sSpeedSource = std::move(source); }

double MovieClip::speed() const {
    if (!sSpeedSource) return 1;
    double s = sSpeedSource(*this);
    return std::isfinite(s) && s > 0 ? s : 0;
}

void MovieClip::startPlaying(int frame, int segmentStart, int segmentEnd) {
    ++_commands;
    _segmentStart = segmentStart;
    _segmentEnd = segmentEnd;
    _playing = true;
    _pending = 0;
    enter(frame);
}

void MovieClip::play() {
    if (totalFrames() == 0) return;
    ++_commands;
    _segmentStart = 0;
    _segmentEnd = totalFrames() - 1;
    _playing = true;
}

void MovieClip::playOn() {
    if (totalFrames() == 0) return;
    ++_commands;
    _playing = true;
}

void MovieClip::stop() {
    ++_commands;
    _playing = false;
    _pending = 0;
}

namespace {
// Stops every clip below the container, however deep it sits in sprites or clips.
void stopClipsIn(const Sprite& container) {
    for (const auto& child : container.children()) {
        auto* sprite = dynamic_cast<Sprite*>(child.get());
        if (!sprite) continue;
        if (auto* clip = dynamic_cast<MovieClip*>(sprite)) clip->stop();
        stopClipsIn(*sprite);
    }
}
} // namespace

void MovieClip::stop(bool nested) {
    stop();
    if (nested) stopClipsIn(*this);
}

void MovieClip::gotoAndPlay(int frame) {
    if (totalFrames() == 0) return;
    startPlaying(std::clamp(frame, 0, totalFrames() - 1), 0, totalFrames() - 1);
}

void MovieClip::gotoAndPlay(const std::string& label) {
    int frame = _data->labelFrame(label);
    if (frame < 0) {
        engineLog("clip " + symbolName() + ": no label '" + label + "' to play");
        return;
    }
    startPlaying(frame, frame, _data->segmentEnd(frame));
}

void MovieClip::gotoAndStop(int frame) {
    if (totalFrames() == 0) return;
    stop();
    _segmentStart = 0;
    _segmentEnd = totalFrames() - 1;
    enter(std::clamp(frame, 0, totalFrames() - 1));
}

void MovieClip::gotoAndStop(const std::string& label) {
    int frame = _data->labelFrame(label);
    if (frame < 0) {
        engineLog("clip " + symbolName() + ": no label '" + label + "' to stop at");
        return;
    }
    stop();
    _segmentStart = frame;
    _segmentEnd = _data->segmentEnd(frame);
    enter(frame);
}

void MovieClip::onEnterFrame() {
    if (!_playing || totalFrames() == 0) return;
    _pending += _frameRate / 60.0 * speed();
    std::uint64_t commands = _commands;
    while (_pending >= kWholeFrame && _playing && commands == _commands) {
        _pending -= 1;
        step();
    }
}

void MovieClip::step() {
    if (_frame >= _segmentEnd) {
        // Past the end of what plays: only reached when playing started on the last frame.
        if (_loop)
            enter(_segmentStart);
        else
            finish();
        return;
    }
    std::uint64_t commands = _commands;
    enter(_frame + 1);
    if (commands == _commands && !_loop && _frame == _segmentEnd) finish();
}

void MovieClip::finish() {
    ++_commands;
    _playing = false;
    _pending = 0;
    // The callback may replace itself or dispose the clip: run a copy, keep the clip alive.
    auto keep = weak_from_this().lock();
    auto callback = _onComplete;
    if (callback) callback();
    dispatchEventWith(EventType::Complete);
}

void MovieClip::enter(int frame) {
    _frame = frame;
    showFrame(frame);
    auto it = _data->frameEvents.find(frame);
    if (it == _data->frameEvents.end()) return;
    auto keep = weak_from_this().lock();
    std::string name = it->second; // listeners may replace the data
    dispatchEventWith(name);
    dispatchEventWith(FrameEventType, false, name);
}

void MovieClip::showFrame(int frame) {
    if (frame == _shownFrame) return;
    _shownFrame = frame;
    const auto& placements = _data->frames[static_cast<std::size_t>(frame)];
    // The frame's objects in drawing order, in a buffer kept between frames.
    std::vector<DisplayObjectPtr>& order = _nextShown;
    order.clear();
    for (const ClipData::Placement& p : placements) {
        auto it = _instances.find(p.key);
        if (it == _instances.end() || it->second.symbol != p.record.symbol ||
            it->second.kind != p.record.kind) {
            // A new key, or a new symbol on an old key (a face swapped): a new object.
            if (it != _instances.end() && it->second.object) removeChild(it->second.object);
            Instance fresh;
            fresh.object = _factory ? _factory(p.record) : nullptr;
            fresh.symbol = p.record.symbol;
            fresh.kind = p.record.kind;
            it = _instances.insert_or_assign(p.key, std::move(fresh)).first;
        }
        Instance& instance = it->second;
        if (!instance.object) continue; // the factory logged what was missing
        applyRecord(instance, p.record);
        if (std::find(order.begin(), order.end(), instance.object) == order.end())
            order.push_back(instance.object);
    }
    // Objects of the last frame that this one does not show go, and stay cached by key. A frame
    // holds a few objects: a look through the list costs less than a set.
    for (const auto& o : _shown) {
        if (std::find(order.begin(), order.end(), o) == order.end() && o->parent() == this) removeChild(o);
    }
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (getChildAt(i) != order[static_cast<std::size_t>(i)])
            addChildAt(order[static_cast<std::size_t>(i)], i);
    }
    // The buffers change places: the old list, emptied, is the next frame's buffer.
    std::swap(_shown, _nextShown);
    _nextShown.clear();
}

void MovieClip::applyRecord(Instance& instance, const ChildRecord& record) {
    DisplayObject& o = *instance.object;
    // Visibility is scene code's: a frame that leaves a child out removes it instead.
    record.applyTo(o);
    // A blend mode or blur an earlier frame gave the object, and this one does not, goes again.
    if (record.blend) {
        instance.blendSet = true;
    } else if (instance.blendSet) {
        o.setBlendMode(BlendMode::Auto);
        instance.blendSet = false;
    }
    if (record.hasBlur) {
        instance.filter = o.filter();
    } else if (instance.filter) {
        if (o.filter() == instance.filter) o.setFilter(nullptr);
        instance.filter->dispose();
        instance.filter.reset();
    }
}

DisplayObjectPtr MovieClip::instance(int key) const {
    auto it = _instances.find(key);
    return it == _instances.end() ? nullptr : it->second.object;
}

void MovieClip::describe(nlohmann::json& node) const {
    node["frame"] = _frame;
    node["label"] = currentLabel();
    node["playing"] = _playing;
}

void MovieClip::dispose() {
    _onComplete = nullptr;
    _factory = nullptr;
    // Cached objects that are off the clip now are ours alone; the children go with Sprite's.
    for (auto& [key, instance] : _instances) {
        if (instance.object && instance.object->parent() != this) instance.object->dispose();
    }
    _instances.clear();
    _shown.clear();
    _nextShown.clear();
    Sprite::dispose();
}

} // namespace engine
