#pragma once
// Hands a URL to the desktop's opener and tells whether it was opened.
//
// QDesktopServices starts xdg-open and counts the start as success however xdg-open ends; when
// nothing handles the file's type, xdg-open exits with an error at once and no one knows. Where
// xdg-open is on the PATH it is started here instead, with the URL as its one argument as Qt
// passes it, without a shell, its input on /dev/null, and its end is awaited a little while
// (the dialog keeps drawing meanwhile, taking no input): an exit status other than 0, or an end
// by a signal, is a failure. An opener still running then has started what shows the target
// (xdg-open without a desktop of its own runs the viewer until it is closed) and counts as a
// success; it runs on, and its end is collected later. Without xdg-open, QDesktopServices
// decides as before.
#include <QUrl>

namespace vexa::x11 {

bool OpenWithDesktop(const QUrl& url);

}  // namespace vexa::x11
