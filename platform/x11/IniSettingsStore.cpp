#include "platform/x11/IniSettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// QSaveFile writes the new file as "<file>.XXXXXX" (six letters or digits) and renames it over the
// old one; a writer killed between the two leaves that copy behind. A save marks itself with
// "<file>.saving" for as long as it runs, so the next save knows the copies that a killed one
// made: those written from its mark on, within seconds. Any other file, a user's
// "<file>.backup" say, stays.
constexpr const char* kSavingSuffix = ".saving";

bool IsCopyName(const std::string& name, const std::string& fileName) {
    if (name.size() != fileName.size() + 7 || name.compare(0, fileName.size(), fileName) != 0 ||
        name[fileName.size()] != '.')
        return false;
    for (std::size_t i = fileName.size() + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Written while the marked save ran: from its mark on, within the few seconds that any save
// takes at most.
bool WrittenDuring(const struct stat& copy, const struct stat& mark) {
    const auto ns = [](const struct stat& st) {
        return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    };
    constexpr long long kLongestSaveNs = 10LL * 1000000000LL;
    return ns(copy) >= ns(mark) && ns(copy) - ns(mark) <= kLongestSaveNs;
}

void TakeAwayCopiesOfAKilledSave(const std::string& folder, const std::string& file) {
    const std::string marker = file + kSavingSuffix;
    struct stat mark {};
    if (::stat(marker.c_str(), &mark) != 0) return;  // the last save finished
    const std::string fileName = file.substr(file.rfind('/') + 1);
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            struct stat copy {};
            if (IsCopyName(e->d_name, fileName) &&
                ::fstatat(::dirfd(dir), e->d_name, &copy, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(copy.st_mode) && WrittenDuring(copy, mark))
                ::unlinkat(::dirfd(dir), e->d_name, 0);
        }
        ::closedir(dir);
    }
    ::unlink(marker.c_str());
}

// Every save of this program holds the kernel's lock on the settings folder, which the kernel
// lets go of when the process ends, however it ends. QSettings' own lock files do not go with a
// killed writer: a writer killed between making its lock file and writing its name into it, or
// while it takes away the lock of an earlier killed writer, or one whose number a new process of
// the same program has since been given, leaves a lock that Qt waits out for half a minute. Held
// by a save, this lock tells that no save of the program is under way, so any such lock file is a
// remnant and goes; so do the copies of a killed save. Where the folder cannot be locked (some
// network file systems), Qt's own handling is all there is.
class SaveLock {
public:
    SaveLock(const std::string& folder, const std::string& file) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        int rc;
        while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        for (const char* remnant : {".lock", ".lock.rmlock"}) ::unlink((file + remnant).c_str());
        TakeAwayCopiesOfAKilledSave(folder, file);
        // Marks this save as under way until it is done.
        marker_ = file + kSavingSuffix;
        const int m = ::open(marker_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m >= 0) ::close(m);
    }
    ~SaveLock() {
        if (fd_ < 0) return;
        ::unlink(marker_.c_str());
        ::close(fd_);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    int fd_ = -1;
    std::string marker_;
};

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
    // Qt parses a file's sections one at a time, as lookups reach them; in a damaged file a broken
    // header can then hide a later section from the lookup, while a save, which parses the whole
    // file, keeps it. Parsed whole, the file reads as the next save will write it.
    if (settings.status() == QSettings::FormatError) (void)settings.allKeys();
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
    SaveLock lock(folder_, path);
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    CheckStatus(settings, path, "read");
    settings.setValue(address, QString::fromStdString(value));
    settings.sync();
    CheckStatus(settings, path, "written");
}

}  // namespace vexa::x11
