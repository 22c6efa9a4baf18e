#pragma once
// The resolution control: reads the screen's size and switches it. Failures are vexa::Failure.
#include <cstdint>

namespace vexa {

class ResolutionChanger {
public:
    virtual ~ResolutionChanger() = default;
    virtual std::int32_t CurrentWidth() = 0;   // pixels
    virtual std::int32_t CurrentHeight() = 0;  // pixels
    // Switches the display to width x height pixels; throws when the display cannot. A change
    // that nothing could undo should the process die (RandR's guardian cannot be started) is not
    // made: the display keeps its size, and standard error says why.
    virtual void ChangeResolution(std::int32_t width, std::int32_t height) = 0;
};

}  // namespace vexa
