#include "platform/posix/IniSettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/Failure.h"
#include "platform/posix/ConfigFolder.h"

namespace vexa::posix {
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
    throw Failure(FailureKind::Store,
                  std::string("the settings file \"") + path + "\" cannot be " + doing);
}

// The file is opened by Qt with a plain, blocking open: a FIFO (or a device) in its place would
// hold the process there for good, deaf to the signals that end it. Only a regular file, or none,
// is handed to Qt; a link to one is followed, as a user's own link to a kept copy is meant.
// The descriptor is opened without blocking and gives the file's identity too.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& o) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               same(modified, o.modified) && same(changed, o.changed);
    }
};

FileIdentity RegularOrMissing(const std::string& path) {
    FileIdentity id;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        // Unreadable: Qt says so in its own words. Missing: nothing to read.
        if (errno == ENOENT || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return id;
    } else {
        const int rc = ::fstat(fd, &st);
        ::close(fd);
        if (rc != 0) return id;
    }
    if (!S_ISREG(st.st_mode))
        throw Failure(FailureKind::Store,
                      "the settings file \"" + path + "\" is not a regular file");
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

// A save waits this long at most for the folder's lock: another program holding it (flock on
// the folder) makes the save fail as a failed write does, with the store unchanged.
constexpr auto kLockWait = std::chrono::seconds(3);

// Every file a save makes lives in a folder of its own beside the file, "<file>.saving": the
// file's new copy (Qt's QSaveFile writes "<name>.XXXXXX" and renames it over "<name>"), Qt's lock
// file, and a second name of the old file. A save links the old file into that folder, lets Qt
// write there, and renames the result over the file. A save that is killed leaves its remnants
// only in there, where the next save takes them away; nothing else in the settings folder is
// ever removed. The folder is reached through its open descriptor, so that no link put in its
// place, or in its files' places, leads a save to a file elsewhere.
constexpr const char* kSavingSuffix = ".saving";

// Takes away everything in the saving folder (only files: a save makes nothing else there).
void EmptyFolder(int dir) {
    const int listed = ::dup(dir);
    if (listed < 0) return;
    DIR* d = ::fdopendir(listed);
    if (!d) {
        ::close(listed);
        return;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        ::unlinkat(dir, e->d_name, 0);
    }
    ::closedir(d);
}

// Every save of this program holds the kernel's lock on the settings folder, which the kernel
// lets go of when the process ends, however it ends. QSettings' own lock files do not go with a
// killed writer: a writer killed between making its lock file and writing its name into it, or
// while it takes away the lock of an earlier killed writer, or one whose number a new process of
// the same program has since been given, leaves a lock that Qt waits out for half a minute. Held
// by a save, this lock tells that no save of the program is under way, so any such lock file is a
// remnant and goes; so does what a killed save left in its saving folder. Where the folder cannot
// be locked (some network file systems), Qt's own handling is all there is.
class SaveLock {
public:
    SaveLock(const std::string& folder, const std::string& file) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd_);
                fd_ = -1;
                throw Failure(FailureKind::Store, "the settings folder \"" + folder +
                                                      "\" is locked by another program");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        locked_ = true;
        for (const char* remnant : {".lock", ".lock.rmlock"}) ::unlink((file + remnant).c_str());
    }
    ~SaveLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // The settings folder, open; -1 when it could not be opened.
    int folder() const { return fd_; }
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// The saving folder of one save, under the folder's lock: made afresh (whatever stood at its
// name, a link say, is taken away first), emptied of a killed save's remnants, and removed again.
class SavingFolder {
public:
    SavingFolder(int folder, const std::string& fileName) : folder_(folder) {
        name_ = fileName + kSavingSuffix;
        struct stat st {};
        if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode)) {
                const int old = ::openat(folder_, name_.c_str(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (old >= 0) {
                    EmptyFolder(old);
                    ::close(old);
                }
                ::unlinkat(folder_, name_.c_str(), AT_REMOVEDIR);
            } else {
                ::unlinkat(folder_, name_.c_str(), 0);  // a mark of an older version, or a link
            }
        }
        if (::mkdirat(folder_, name_.c_str(), 0700) != 0) return;
        fd_ = ::openat(folder_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    ~SavingFolder() {
        if (fd_ < 0) return;
        EmptyFolder(fd_);
        ::close(fd_);
        ::unlinkat(folder_, name_.c_str(), AT_REMOVEDIR);
    }
    SavingFolder(const SavingFolder&) = delete;
    SavingFolder& operator=(const SavingFolder&) = delete;

    bool made() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The folder as a path that stays with the folder made, whatever is renamed meanwhile.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int folder_;
    int fd_ = -1;
    std::string name_;
};

}  // namespace

// The settings as last parsed, and the file they were parsed from. A load reads its entries
// one after the other: parsed once, they are kept for as long as the file on disk is the same one,
// unchanged (same inode, size, change and modification times to the nanosecond), so that every
// get still reads the file as it is now, and a large file is not parsed again for every entry.
struct IniSettingsStore::Parsed {
    std::string path;
    FileIdentity identity;
    std::unique_ptr<QSettings> settings;
};

IniSettingsStore::IniSettingsStore() : IniSettingsStore(ProgramConfigFolder()) {}

IniSettingsStore::IniSettingsStore(std::string folder) : folder_(std::move(folder)) {}

IniSettingsStore::~IniSettingsStore() = default;

std::string IniSettingsStore::filePath(const std::string& application) const {
    CheckName("application", application);
    return folder_ + "/" + application + ".ini";
}

std::string IniSettingsStore::get(const std::string& application, const std::string& section,
                                  const std::string& key, const std::string& defaultValue) {
    const std::string path = filePath(application);
    const QString address = Address(section, key);
    const FileIdentity identity = RegularOrMissing(path);
    if (!parsed_ || parsed_->path != path || !identity.exists || !(parsed_->identity == identity)) {
        parsed_.reset();
        auto fresh = std::make_unique<Parsed>();
        fresh->path = path;
        fresh->identity = identity;
        fresh->settings =
            std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
        CheckStatus(*fresh->settings, path, "read");
        // Qt parses a file's sections one at a time, as lookups reach them; in a damaged file a
        // broken header can then hide a later section from the lookup, while a save, which parses
        // the whole file, keeps it. Parsed whole, the file reads as the next save will write it.
        if (fresh->settings->status() == QSettings::FormatError) (void)fresh->settings->allKeys();
        parsed_ = std::move(fresh);
    }
    const QVariant value = parsed_->settings->value(address);
    if (!value.isValid()) return defaultValue;
    // An entry edited by hand into "a, b" reads as a list; it is still one text to the program.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(", ").toStdString();
    return value.toString().toStdString();
}

void IniSettingsStore::save(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& value) {
    const std::string path = filePath(application);
    const QString address = Address(section, key);
    if (!QDir().mkpath(QString::fromStdString(folder_)))
        throw Failure(FailureKind::Store, "the settings folder \"" + folder_ + "\" cannot be made");
    (void)RegularOrMissing(path);
    const auto unwritable = [&path] {
        return Failure(FailureKind::Store, "the settings file \"" + path + "\" cannot be written");
    };
    SaveLock lock(folder_, path);
    const std::string fileName = path.substr(path.rfind('/') + 1);
    // A user's own link in the file's place (to a kept copy) is written through, beside its
    // target, as Qt does; every other save goes through the saving folder.
    struct stat st {};
    const bool linked = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    std::optional<SavingFolder> saving;
    std::string written = path;
    // A name of its own for every save: Qt keeps what it parsed of a file by its name, and must
    // not take one save's copy for another's.
    static unsigned long saves = 0;
    const std::string staged =
        fileName + "." + std::to_string(::getpid()) + "-" + std::to_string(++saves);
    if (!linked && lock.locked()) {
        saving.emplace(lock.folder(), fileName);
        if (!saving->made()) throw unwritable();
        if (::linkat(lock.folder(), fileName.c_str(), saving->fd(), staged.c_str(), 0) != 0 &&
            errno != ENOENT)
            throw unwritable();
        const std::string through = saving->path();
        written =
            (::access(through.c_str(), F_OK) == 0 ? through : path + kSavingSuffix) + "/" + staged;
    }
    {
        QSettings settings(QString::fromStdString(written), QSettings::IniFormat);
        CheckStatus(settings, path, "read");
        settings.setValue(address, QString::fromStdString(value));
        settings.sync();
        CheckStatus(settings, path, "written");
    }
    if (saving && ::renameat(saving->fd(), staged.c_str(), lock.folder(), fileName.c_str()) != 0)
        throw unwritable();
}

}  // namespace vexa::posix
