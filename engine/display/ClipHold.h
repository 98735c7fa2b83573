#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class MovieClip;
class Sprite;

// Holds a scene's clips for a pause and lets them go afterwards. hold stops the clips under a
// container (the container too, when it is a clip) that are playing, at any depth, and remembers
// them; release plays each on from where it stood, within what it was playing. Clips that stood
// still stay still, and so does a clip that was told something else in between (sent to a
// frame, stopped, played): what it was told last stands.
class ClipHold {
public:
    void hold(Sprite& root);
    void release();
    bool empty() const { return _held.empty(); }

private:
    struct Held {
        std::weak_ptr<MovieClip> clip;
        std::uint64_t commands = 0;
    };
    void holdIn(Sprite& container);
    void holdOne(MovieClip& clip);

    std::vector<Held> _held;
};

} // namespace engine
