#include "engine/assets/ClipData.h"

namespace engine {

int ClipData::labelFrame(std::string_view label) const {
    for (const Label& l : labels) {
        if (l.name == label) return l.frame;
    }
    return -1;
}

int ClipData::segmentEnd(int frame) const {
    for (const Label& l : labels) {
        if (l.frame > frame) return l.frame - 1;
    }
    return totalFrames() - 1;
}

std::string ClipData::labelAt(int frame) const {
    // Labels are sorted by frame: the last one at or before the frame names its segment.
    const Label* found = nullptr;
    for (const Label& l : labels) {
        if (l.frame > frame) break;
        found = &l;
    }
    return found ? found->name : std::string();
}

} // namespace engine
