#pragma once

#include <string_view>

namespace engine {

// Anything whose numeric properties can be animated by name ("x", "alpha", "volume"...).
// Display objects implement it; so can sound channels or plain game objects.
class Tweenable {
public:
    virtual ~Tweenable() = default;

    // Reads the property into `value`; false when the object has no such property.
    virtual bool getNumber(std::string_view property, double& value) const = 0;
    // Writes the property; false when the object has no such property.
    virtual bool setNumber(std::string_view property, double value) = 0;
};

} // namespace engine
