#pragma once
// Whether OpenGL on the X display will be drawn by the CPU, told from the X server and the
// environment before any OpenGL library is loaded or any context made. Two choices hang on it:
// how many rasteriser threads Mesa's llvmpipe starts (it reads LP_NUM_THREADS once, when it is
// loaded) and whether the saver's first window asks for multisampling (a context made with
// samples and then made again without them costs llvmpipe some 140 ms of start-up).
#include <optional>

struct xcb_connection_t;

namespace vexa::gltext {

// What the X server tells about itself.
struct DisplayFacts {
    // DRI3 or DRI2 is offered: Mesa can hand the drawing to a GPU. Without both it draws with
    // its software rasteriser (Xvfb, Xvnc, a server without a GPU driver).
    bool directRendering = false;
    long pixels = 0;  // of the screen
};

// The environment variables that bear on it; null where unset.
struct GLEnvironment {
    const char* alwaysSoftware = nullptr;  // LIBGL_ALWAYS_SOFTWARE
    const char* galliumDriver = nullptr;   // GALLIUM_DRIVER
    const char* rasterThreads = nullptr;   // LP_NUM_THREADS
    // The process's address space is limited (ulimit -v). A rasteriser thread whose stack does
    // not fit is never started, and llvmpipe then waits for it forever.
    bool addressSpaceLimited = false;
};

GLEnvironment CurrentGLEnvironment();

// Facts of the given screen of connection c.
DisplayFacts QueryDisplay(xcb_connection_t* c, int screen);

bool ExpectSoftwareGL(const DisplayFacts& facts, const GLEnvironment& env);

// llvmpipe's rasteriser threads for this display on that many cores, or nothing to leave Mesa's
// own choice alone: where the user set LP_NUM_THREADS, and where OpenGL goes to a GPU.
std::optional<int> SoftwareRasterThreads(const DisplayFacts& facts, const GLEnvironment& env,
                                         int cores);

// For main, before the GUI application is made: asks $DISPLAY and sets LP_NUM_THREADS where
// OpenGL will be drawn in software. Does nothing when the display cannot be opened.
void LimitSoftwareRasterThreads();

}  // namespace vexa::gltext
