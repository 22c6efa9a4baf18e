#include "platform/posix/IniSettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/Failure.h"
#include "platform/kit/UniqueFd.h"
#include "platform/posix/ConfigFolder.h"
#include "platform/posix/IniEdit.h"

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

// A damaged file (QSettings' FormatError) is no failure: what can be read of it is read, and a save
// changes only the lines of the entries it writes, there as anywhere.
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
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd) {
        // Unreadable: Qt says so in its own words. Missing: nothing to read.
        if (errno == ENOENT || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return id;
    } else if (::fstat(fd.get(), &st) != 0) {
        return id;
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
// file's new copy (Qt's QSaveFile writes "<name>.XXXXXX" and renames it over "<name>") and a
// second name of the old file. A save links the old file into that folder, reads it there, writes
// the new copy there, and renames the result over the file. A save that is killed leaves its
// remnants only in there, where the next save takes them away; nothing else in the settings folder
// is ever removed. The folder is reached through its open descriptor, so that no link put in its
// place, or in its files' places, leads a save to a file elsewhere.
constexpr const char* kSavingSuffix = ".saving";

// Takes away everything in the saving folder (only files: a save makes nothing else there).
void EmptyFolder(int dir) {
    UniqueFd listed(::dup(dir));
    if (!listed) return;
    DIR* d = ::fdopendir(listed.get());
    if (!d) return;
    (void)listed.release();  // the stream's now, closed with it
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        ::unlinkat(dir, e->d_name, 0);
    }
    ::closedir(d);
}

// Every save of this program holds the kernel's lock on the settings folder, which the kernel
// lets go of when the process ends, however it ends. The lock files of QSettings, which older
// versions wrote through, do not go with a killed writer: a writer killed between making its lock
// file and writing its name into it, or while it takes away the lock of an earlier killed writer,
// or one whose number a new process of the same program has since been given, leaves a lock that
// Qt waits out for half a minute. Held by a save, this lock tells that no save of the program is
// under way, so any such lock file is a remnant and goes; so does what a killed save left in its
// saving folder. Where the folder cannot be locked (some network file systems), a lock file of
// Qt's beside the settings file (QLockFile, as QSettings took it) keeps two saves apart.
class SaveLock {
public:
    SaveLock(const std::string& folder, const std::string& file)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!fd_) return;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) break;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                fd_.reset();
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                throw Failure(FailureKind::Store, "the settings folder \"" + folder +
                                                      "\" is locked by another program");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        locked_ = true;
        for (const char* remnant : {".lock", ".lock.rmlock"}) ::unlink((file + remnant).c_str());
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // The settings folder, open; -1 when it could not be opened.
    int folder() const { return fd_.get(); }
    bool locked() const { return locked_; }

private:
    UniqueFd fd_;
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
                const UniqueFd old(::openat(folder_, name_.c_str(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (old) EmptyFolder(old.get());
                ::unlinkat(folder_, name_.c_str(), AT_REMOVEDIR);
            } else {
                ::unlinkat(folder_, name_.c_str(), 0);  // a mark of an older version, or a link
            }
        }
        if (::mkdirat(folder_, name_.c_str(), 0700) != 0) return;
        fd_.reset(
            ::openat(folder_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    ~SavingFolder() {
        if (!fd_) return;
        EmptyFolder(fd_.get());
        fd_.reset();
        ::unlinkat(folder_, name_.c_str(), AT_REMOVEDIR);
    }
    SavingFolder(const SavingFolder&) = delete;
    SavingFolder& operator=(const SavingFolder&) = delete;

    bool made() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }
    // The folder as a path that stays with the folder made, whatever is renamed meanwhile.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

private:
    int folder_;
    UniqueFd fd_;
    std::string name_;
};

// QSettings keeps what it parsed of a file (in every process, by the file's name) for as long as
// the file's size and its modification time to the millisecond stay the same. A save within the
// millisecond of the one before, of the same size, would then be read as that one: the new copy
// is dated a millisecond after the old one at least.
void KeepTimesApart(const std::string& path, const timespec& old) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) return;
    const auto ms = [](const timespec& t) {
        return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    if (ms(now.st_mtim) > ms(old)) return;
    const long long next = ms(old) + 1;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(next / 1000);
    times[1].tv_nsec = static_cast<long>(next % 1000) * 1000000;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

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
    // Qt parses, for a lookup, the one section whose name sorts last at or before the key's, and
    // only if that is the key's own: a section "Settings - General/Old" of the file hides
    // "Settings - General/Red" until some lookup of a key sorting before "Old" has parsed
    // "Settings - General". A lookup of the section's name and a NUL, which sorts first in it,
    // parses the key's section first, so that an entry reads the same whatever was read before.
    (void)parsed_->settings->value(QString::fromStdString(section) + '/' + QChar(u'\0'));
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
    CheckName("section", section);
    CheckName("key", key);
    if (!QDir().mkpath(QString::fromStdString(folder_)))
        throw Failure(FailureKind::Store, "the settings folder \"" + folder_ + "\" cannot be made");
    (void)RegularOrMissing(path);
    const auto unwritable = [&path] {
        return Failure(FailureKind::Store, "the settings file \"" + path + "\" cannot be written");
    };
    SaveLock lock(folder_, path);
    const std::string fileName = path.substr(path.rfind('/') + 1);
    // A user's own link in the file's place (to a kept copy) is written through, beside its
    // target, as QSaveFile does; every other save goes through the saving folder.
    struct stat st {};
    const bool linked = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    std::optional<SavingFolder> saving;
    std::string written = path;
    // The old file's second name in the saving folder, which the new copy then replaces: named
    // for the process and the save.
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
    std::optional<QLockFile> fallbackLock;
    if (!lock.locked()) {
        fallbackLock.emplace(QString::fromStdString(path + ".lock"));
        if (!fallbackLock->tryLock(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(kLockWait).count())))
            throw Failure(FailureKind::Store,
                          "the settings file \"" + path + "\" is locked by another program");
    }
    // The file as it is, with the one entry set in place: every other byte stays.
    const QString target = QString::fromStdString(written);
    QByteArray old;
    const bool existed = QFileInfo::exists(target);
    if (existed) {
        QFile in(target);
        if (!in.open(QIODevice::ReadOnly))
            throw Failure(FailureKind::Store, "the settings file \"" + path + "\" cannot be read");
        old = in.readAll();
        if (in.error() != QFileDevice::NoError)
            throw Failure(FailureKind::Store, "the settings file \"" + path + "\" cannot be read");
    }
    const std::string updated =
        WithIniEntry(std::string_view(old.constData(), old.size()), section, key, value);
    // Nothing to change (the entry already stands there as a save writes it): the file is left
    // alone, its time too.
    if (existed && updated.size() == static_cast<std::size_t>(old.size()) &&
        std::equal(updated.begin(), updated.end(), old.constData()))
        return;
    struct stat before {};
    const bool timed = existed && ::stat(written.c_str(), &before) == 0;
    {
        // A new copy beside the file (in the saving folder, or beside a link's target), renamed
        // over it: the old file's permissions go with it.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(updated.data(), static_cast<qint64>(updated.size())) !=
                static_cast<qint64>(updated.size()) ||
            !out.commit())
            throw unwritable();
        // A file made afresh is its owner's to read and write, whatever the umask, as QSettings
        // made it.
        if (!existed)
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOwner |
                                              QFileDevice::WriteOwner);
    }
    if (timed) KeepTimesApart(written, before.st_mtim);
    if (saving && ::renameat(saving->fd(), staged.c_str(), lock.folder(), fileName.c_str()) != 0)
        throw unwritable();
}

}  // namespace vexa::posix
