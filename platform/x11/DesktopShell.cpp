#include "platform/x11/DesktopShell.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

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
    const QString path = QDir::current().absoluteFilePath(QString::fromStdString(target));
    if (!QFileInfo::exists(path)) return QUrl();
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

bool DesktopShell::open(const std::string& target) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QUrl url = ShellTargetUrl(target);
    return url.isValid() && OpenWithDesktop(url);
}

}  // namespace vexa::x11
