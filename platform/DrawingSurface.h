#pragma once
// A surface of the display backend's own on which a text control draws with OpenGL, where the
// control cannot be a native child window of its parent: on Wayland the text goes onto the
// layer surface of one output, whose EGL context the backend makes.
#include <functional>

namespace vexa {

class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;
    // Whether a picture drawn now shows: the compositor has placed the surface and the saver is
    // on the screen.
    virtual bool drawable() = 0;
    // Its size in logical pixels (what the twips of the parent are counted in), and the device
    // pixels to a logical pixel that the picture is drawn at.
    virtual int width() = 0;
    virtual int height() = 0;
    virtual double scale() = 0;
    // Makes its OpenGL context current on this thread, drawing into the surface; false when it
    // cannot (nothing is drawn then).
    virtual bool makeCurrent() = 0;
    // The address of an OpenGL function of its context, by name.
    virtual void* procAddress(const char* name) = 0;
    // Shows what was drawn since makeCurrent.
    virtual void swapBuffers() = 0;
    // Called whenever the surface must be drawn again: shown, resized, another scale, or moved
    // to another output.
    virtual void setChangedHandler(std::function<void()> changed) = 0;
};

}  // namespace vexa
