#pragma once
// Real monitors on a test Xvnc: TigerVNC makes an RandR output (VNC-0, VNC-1, ...) for every
// screen a VNC viewer asks for in its desktop layout. This is such a viewer, cut down to the one
// request: it connects to the server's Unix socket, asks for the layout and leaves. The outputs
// stay as asked for, real outputs with modes of their own, which xrandr --setmonitor cannot give.
#include <string>
#include <vector>

namespace vexa::test {

struct VncScreen {
    int x = 0, y = 0, width = 0, height = 0;
};

// Makes the X screen width x height with one output per screen, in that order (the first is
// VNC-0). An empty text when the server did so; else what went wrong.
std::string SetVncLayout(const std::string& socketPath, int width, int height,
                         const std::vector<VncScreen>& screens);

}  // namespace vexa::test
