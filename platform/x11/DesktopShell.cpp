#include "platform/x11/DesktopShell.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QUrl>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/x11/DesktopLaunch.h"

namespace vexa::x11 {
namespace {

bool HasScheme(const std::string& target) {
    std::size_t i = 0;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (target.empty() || !letter(target[0])) return false;
    for (i = 1; i < target.size(); ++i) {
        const char c = target[i];
        if (c == ':') return i >= 2;  // one letter would be a drive, not a scheme
        // A character that no scheme may hold, met before any colon, makes the target a file name:
        // "my file:1" stops at the space, while "mailto:x" reaches its colon at i = 6 and counts
        // as a URL.
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

}  // namespace

QUrl ShellTargetUrl(const std::string& target) {
    if (target.empty()) return QUrl();
    if (HasScheme(target)) {
        QUrl url(QString::fromStdString(target), QUrl::TolerantMode);
        return url.isValid() ? url : QUrl();
    }
    // A file's name is bytes, not always UTF-8: it is resolved, looked for and put into the URL
    // as those bytes (one character per byte while the path is cleaned), and the URL carries
    // them percent-encoded, as file URLs do.
    if (target.find('\0') != std::string::npos) return QUrl();  // no file is named so
    std::string path = target;
    if (path[0] != '/') {
        std::error_code error;
        const std::string folder = std::filesystem::current_path(error).native();
        if (error) return QUrl();
        path = folder + "/" + path;
    }
    const QByteArray clean =
        QDir::cleanPath(QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())))
            .toLatin1();
    struct stat st {};
    if (::stat(clean.constData(), &st) != 0) return QUrl();
    return QUrl::fromEncoded("file://" + clean.toPercentEncoding("/"), QUrl::StrictMode);
}

bool DesktopShell::open(const std::string& target) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QUrl url = ShellTargetUrl(target);
    return url.isValid() && OpenWithDesktop(url);
}

}  // namespace vexa::x11
