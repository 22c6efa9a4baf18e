#pragma once
// The shell's "open": hands a URL or a file to the desktop's default application through
// xdg-open, or QDesktopServices::openUrl where there is none (DesktopLaunch.h), which start it
// without any shell, so no text given here is ever run as a command line. An opener that fails
// (nothing handles the file's type) gives false.
//
// A target that starts with a URL scheme of two or more letters ("https:", "mailto:", "file:")
// is opened as that URL. Anything else is a file name: a bare or relative name is resolved
// against the current folder, and a file that does not exist gives false without asking the
// desktop. Needs a QGuiApplication; false without one.
#include <string>

#include "platform/Shell.h"

class QUrl;

namespace vexa::x11 {

class DesktopShell final : public Shell {
public:
    bool open(const std::string& target) override;
};

// The URL that open() hands to the desktop; an empty (invalid) URL when it opens nothing.
QUrl ShellTargetUrl(const std::string& target);

}  // namespace vexa::x11
