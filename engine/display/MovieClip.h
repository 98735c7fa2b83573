#pragma once

#include "engine/assets/ChildRecord.h"
#include "engine/assets/ClipData.h"
#include "engine/display/Sprite.h"
#include "engine/render/Filter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A timeline of display lists. Each frame lists [instance key, child record] pairs in drawing
// order; an instance key stands for one object across frames (moved from frame to frame, made
// again only when its symbol changes), so nested clips keep playing and scene code keeps its
// handles. Objects come from a factory the clip is given, so the clip does not know where
// symbols live.
//
// The clip advances while it is on the stage, on the per-frame event: rate ÷ 60 frames per
// event (fractions add up), times the global speed. Frames count from 0.
//
// Playing from a label plays that label's segment (up to the frame before the next label);
// playing from a frame number, or play(), plays the whole timeline. At the end of what it plays
// a looping clip starts it again; one that does not loop stops on its last frame, calls the
// completion callback and raises "complete", once.
//
// Entering a frame that has a frame event raises an event of that name and a "frameEvent"
// event whose data is the name (neither bubbles).
class MovieClip : public Sprite {
public:
    using Factory = std::function<DisplayObjectPtr(const ChildRecord&)>;
    static constexpr const char* FrameEventType = "frameEvent";

    MovieClip(std::shared_ptr<const ClipData> data, double frameRate, Factory factory);
    static std::shared_ptr<MovieClip> create(std::shared_ptr<const ClipData> data, double frameRate,
                                             Factory factory) {
        return std::make_shared<MovieClip>(std::move(data), frameRate, std::move(factory));
    }

    // The clip's symbol name.
    const std::string& symbolName() const { return _data->name; }
    int totalFrames() const { return _data->totalFrames(); }
    int currentFrame() const { return _frame; }
    // The label of the segment the current frame is in, or "".
    std::string currentLabel() const { return _data->labelAt(_frame); }
    const std::vector<ClipData::Label>& labels() const { return _data->labels; }
    bool hasLabel(std::string_view label) const { return _data->labelFrame(label) >= 0; }
    bool isPlaying() const { return _playing; }
    bool loop() const { return _loop; }
    void setLoop(bool loop) { _loop = loop; }
    double frameRate() const { return _frameRate; }
    void setFrameRate(double fps) { _frameRate = fps > 0 ? fps : 60; }

    // Plays on from the current frame to the end of the timeline.
    void play();
    // Grows with every play, stop and goto: tells whether the clip was told anything since.
    std::uint64_t commandCount() const { return _commands; }
    void stop();
    // With `nested`, every clip inside this one (at any depth) stops as well: a pose frozen
    // whole, sparks and all.
    void stop(bool nested);
    // Goes on from where stop() held it, within the stretch it was playing: a label's segment
    // stays that segment, where play() would run on to the end of the timeline. A clip that did
    // not loop and had finished stays on its last frame. With `nested`, every clip inside goes
    // on the same way: a pose frozen whole comes to life again.
    void playOn(bool nested = false);
    // Out-of-range frames are clamped; an unknown label is logged and ignored.
    void gotoAndPlay(int frame);
    void gotoAndPlay(const std::string& label);
    void gotoAndStop(int frame);
    void gotoAndStop(const std::string& label);

    void setOnComplete(std::function<void()> fn) { _onComplete = std::move(fn); }

    // The object of an instance key once it has been shown, or null.
    DisplayObjectPtr instance(int key) const;

    // What every clip's advance is multiplied by (the game holds clips at 0 during a pause).
    // Null restores the default of 1.
    // What the runtime says each clip's speed is (1 when nobody says).
    static void setSpeedSource(std::function<double(const MovieClip&)> source);
    double speed() const;

    std::string className() const override { return "MovieClip"; }
    void describe(nlohmann::json& node) const override;
    // Also forgets the completion callback and the factory, which may hold the clip's owner.
    void dispose() override;

private:
    struct Instance {
        DisplayObjectPtr object;
        std::string symbol;
        ChildRecord::Kind kind = ChildRecord::Kind::Image;
        bool blendSet = false;
        FilterPtr filter; // the blur this clip gave the object, if any
    };

    void onEnterFrame();
    void step();
    void finish();
    // Makes `frame` current and shown, and raises its frame event.
    void enter(int frame);
    void showFrame(int frame);
    void applyRecord(Instance& instance, const ChildRecord& record);
    void startPlaying(int frame, int segmentStart, int segmentEnd);

    std::shared_ptr<const ClipData> _data;
    double _frameRate;
    Factory _factory;
    std::unordered_map<int, Instance> _instances;
    std::vector<DisplayObjectPtr> _shown; // the current frame's objects in drawing order
    std::vector<DisplayObjectPtr> _nextShown; // the buffer showFrame builds the next list in
    int _frame = 0;
    int _shownFrame = -1;
    int _segmentStart = 0, _segmentEnd = 0;
    bool _playing = true;
    bool _loop = true;
    double _pending = 0;         // frames owed to the next step, the fraction carried over
    std::uint64_t _commands = 0; // bumped by every play, stop and goto
    std::function<void()> _onComplete;

    static inline std::function<double(const MovieClip&)> sSpeedSource;
};

using MovieClipPtr = std::shared_ptr<MovieClip>;

} // namespace engine
