#pragma once
// Qt's own connection to the X server, for the requests Qt has no call for. Null without a GUI
// application or on another platform than xcb.
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace vexa {

inline QNativeInterface::QX11Application* QtX11() {
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

inline xcb_connection_t* QtXcbConnection() {
    auto* x11 = QtX11();
    return x11 ? x11->connection() : nullptr;
}

inline Display* QtXDisplay() {
    auto* x11 = QtX11();
    return x11 ? x11->display() : nullptr;
}

}  // namespace vexa
