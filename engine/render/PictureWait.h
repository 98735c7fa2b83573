#pragma once

#include <cstdint>

namespace engine {

// Waits until a screen about to be revealed shows whole: a picture of it drawn since the wait
// began left no page out (RenderContext::leftOut). Pages that picture does not draw (another
// screen's, icons for later) go on to the renderer behind it and hold nothing up. Where
// pictures never arrive in the background (headless) it is ready at once.
class PictureWait {
public:
    // From now on: the screen is built, or is built before the next picture.
    void begin();
    bool ready() const;

private:
    std::uint64_t _from = 0;
};

} // namespace engine
