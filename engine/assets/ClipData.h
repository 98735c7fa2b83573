#pragma once

#include "engine/assets/ChildRecord.h"

#include <map>
#include <string>
#include <vector>

namespace engine {

// One clip of the symbol data: per frame the display list in drawing order, labels naming
// frames, whether it loops, and events raised when it enters a frame.
struct ClipData {
    struct Placement {
        int key = 0; // the same key on consecutive frames is the same object
        ChildRecord record;
    };
    struct Label {
        std::string name;
        int frame = 0;
    };

    std::string name;
    std::vector<std::vector<Placement>> frames;
    std::vector<Label> labels; // sorted by frame
    bool loop = true;
    std::map<int, std::string> frameEvents;

    int totalFrames() const { return static_cast<int>(frames.size()); }
    // The label's frame, or −1.
    int labelFrame(std::string_view label) const;
    // The last frame of the segment starting at `frame`: the frame before the next label's (or
    // the last frame).
    int segmentEnd(int frame) const;
    // The label of the segment `frame` is in, or "".
    std::string labelAt(int frame) const;
};

} // namespace engine
