#include "platform/x11/IniSettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "core/Failure.h"
#include "platform/x11/ConfigFolder.h"

namespace vexa::x11 {
namespace {

void CheckName(const std::string& what, const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos)
        throw Failure(FailureKind::Argument, "the settings " + what + " \"" + name +
                                                 "\" is empty or holds a slash or a backslash");
}

QString Address(const std::string& section, const std::string& key) {
    CheckName("section", section);
    CheckName("key", key);
    return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}

// A damaged file (QSettings' FormatError) is no failure: what can be read of it is read, and the
// next save writes it out whole and clean again.
void CheckStatus(const QSettings& settings, const std::string& path, const char* doing) {
    if (settings.status() != QSettings::AccessError) return;
    throw Failure(FailureKind::Store, std::string("the settings file \"") + path +
                                          "\" cannot be " + doing);
}

}  // namespace

IniSettingsStore::IniSettingsStore() : IniSettingsStore(ProgramConfigFolder()) {}

IniSettingsStore::IniSettingsStore(std::string folder) : folder_(std::move(folder)) {}

std::string IniSettingsStore::filePath(const std::string& application) const {
    CheckName("application", application);
    return folder_ + "/" + application + ".ini";
}

std::string IniSettingsStore::get(const std::string& application, const std::string& section,
                                  const std::string& key, const std::string& defaultValue) {
    const std::string path = filePath(application);
    const QString address = Address(section, key);
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    CheckStatus(settings, path, "read");
    const QVariant value = settings.value(address);
    if (!value.isValid()) return defaultValue;
    // An entry edited by hand into "a, b" reads as a list; it is still one text to the program.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(", ").toStdString();
    return value.toString().toStdString();
}

void IniSettingsStore::save(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& value) {
    const std::string path = filePath(application);
    const QString address = Address(section, key);
    if (!QDir().mkpath(QString::fromStdString(folder_)))
        throw Failure(FailureKind::Store, "the settings folder \"" + folder_ +
                                              "\" cannot be made");
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    CheckStatus(settings, path, "read");
    settings.setValue(address, QString::fromStdString(value));
    settings.sync();
    CheckStatus(settings, path, "written");
}

}  // namespace vexa::x11
