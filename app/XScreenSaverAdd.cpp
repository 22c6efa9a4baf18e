#include "app/XScreenSaverAdd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/XScreenSaverList.h"
#include "platform/kit/UniqueFd.h"
#include "platform/kit/XHandles.h"

namespace vexa {
namespace {

// A file of several megabytes is no XScreenSaver settings file (its own is some 30 KB).
constexpr off_t kLargest = 16 * 1024 * 1024;

// What stops the change, said to the user; the file stays as it was.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Why(int error) { return std::strerror(error); }

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Base(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::string ReadAll(int fd, const std::string& shown) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Refusal(shown + " cannot be read: " + Why(errno));
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<off_t>(text.size()) > kLargest)
            throw Refusal(shown + " is larger than any XScreenSaver settings file");
    }
}

// The file to change: the user's ~/.xscreensaver, or the user's own file that it links to.
struct Target {
    std::string path;   // ~/.xscreensaver
    std::string shown;  // how messages name it
    std::string folder, name;
    bool exists = false;
    struct stat st {};
};

Target Locate(const std::string& home) {
    Target t;
    t.path = (home.size() > 1 && home.back() == '/' ? home.substr(0, home.size() - 1) : home) +
             "/.xscreensaver";
    t.shown = t.path;
    t.folder = Folder(t.path);
    t.name = Base(t.path);
    struct stat link {};
    if (::lstat(t.path.c_str(), &link) != 0) {
        if (errno == ENOENT) return t;
        throw Refusal(t.path + " cannot be looked at: " + Why(errno));
    }
    const uid_t me = ::geteuid();
    t.st = link;
    if (S_ISLNK(link.st_mode)) {
        // A link of the user's own, to a file of theirs (kept with their other settings, say), is
        // followed; one that someone else put there is not.
        if (link.st_uid != me)
            throw Refusal(t.path + " is a link that another user made: nothing changed");
        const std::unique_ptr<char, FreeMalloced> resolved(::realpath(t.path.c_str(), nullptr));
        if (!resolved)
            throw Refusal(t.path + " is a link to nothing that can be reached (" + Why(errno) +
                          "): nothing changed");
        const std::string real = resolved.get();
        if (::lstat(real.c_str(), &t.st) != 0)
            throw Refusal(real + " cannot be looked at: " + Why(errno));
        t.shown = t.path + " (a link to " + real + ")";
        t.folder = Folder(real);
        t.name = Base(real);
    }
    if (!S_ISREG(t.st.st_mode)) throw Refusal(t.shown + " is no regular file: nothing changed");
    if (t.st.st_uid != me && me != 0)
        throw Refusal(t.shown + " belongs to another user: nothing changed");
    if (!(t.st.st_mode & S_IWUSR))
        throw Refusal(t.shown + " is read-only: nothing changed (chmod u+w " + t.path +
                      " allows the change)");
    t.exists = true;
    return t;
}

// The first list of the system's defaults, and the file it came from.
std::pair<std::string, std::string> DefaultsList(const std::vector<std::string>& files) {
    std::vector<std::string> without;
    for (const std::string& file : files) {
        UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (std::optional<std::string> list = xss::ProgramsFromDefaults(ReadAll(fd.get(), file)))
            return {*list, file};
        without.push_back(file);
    }
    std::string tried;
    for (const std::string& file : files) tried += (tried.empty() ? "" : ", ") + file;
    if (!without.empty())
        throw Refusal("XScreenSaver's defaults (" + without.front() +
                      ") hold no list of screen savers: nothing changed");
    throw Refusal("XScreenSaver's defaults, with its own list of screen savers, are in none of " +
                  tried + " (is XScreenSaver installed?): nothing changed");
}

// The header of a file made here; xscreensaver-settings writes its own when it saves.
std::string MadeHeader(const std::string& from) {
    return "# XScreenSaver's list of screen savers: the system's own (from " + from +
           ")\n# and \"" + std::string(xss::kSaverName) +
           "\", added by vexascr --xscreensaver-add. Every other setting is\n"
           "# XScreenSaver's default until xscreensaver-settings saves them here.\n\n";
}

// What a file with no list gets at its end: lines that end whatever its last line began, then
// the defaults' list.
std::string AppendedList(const std::string& old, const std::string& list, const std::string& from) {
    std::string text = old;
    if (!text.empty() && text.back() != '\n') text += '\n';
    // A last line that goes on (a backslash before its newline) takes the next line with it.
    if (text.size() >= 2 && text[text.size() - 2] == '\\') text += '\n';
    return text + "\n# XScreenSaver's own list of screen savers (from " + from + ") and \"" +
           std::string(xss::kSaverName) + "\", added by vexascr --xscreensaver-add.\n" + list;
}

// The new text says what the old one said, and lists the saver besides: the other resources as
// they were, and the list as it was with one entry more, the saver's.
bool OnlyTheSaverAdded(const std::string& old, const std::string& updated, bool hadList) {
    if (xss::FindSaver(updated) != xss::Listing::Listed) return false;
    if (xss::OtherResources(updated) != xss::OtherResources(old)) return false;
    if (!hadList) return true;
    const std::vector<std::string> before = xss::ListedEntries(old);
    std::vector<std::string> after = xss::ListedEntries(updated);
    std::string_view entry = xss::kSaverEntry;
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    const auto ours = std::find(after.begin(), after.end(), entry);
    if (ours == after.end()) return false;
    after.erase(ours);
    return after == before;
}

// Writes text beside the file and renames it over the file (or into its place when there is
// none yet), with the old file's permissions, owner and group.
void Replace(const Target& t, const std::string& text) {
    UniqueFd folder(::open(t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) throw Refusal(t.folder + " cannot be opened: " + Why(errno) + ": nothing changed");
    // A name nothing else has: never a file or link that is there already.
    std::string staged;
    UniqueFd fd;
    for (int attempt = 0; !fd && attempt < 100; ++attempt) {
        staged = t.name + ".vexascr-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd.reset(::openat(folder.get(), staged.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          t.exists ? 0600 : 0666));
        if (!fd && errno != EEXIST) break;
    }
    if (!fd)
        throw Refusal("no new " + t.name + " can be written in " + t.folder + ": " + Why(errno) +
                      ": nothing changed");
    bool renamed = false;
    struct Cleanup {
        int folder;
        const std::string& name;
        bool& done;
        ~Cleanup() {
            if (!done) ::unlinkat(folder, name.c_str(), 0);
        }
    } cleanup{folder.get(), staged, renamed};
    const auto failed = [&t](const char* what) {
        return Refusal("the new " + t.shown + " cannot be " + what + ": " + Why(errno) +
                       ": nothing changed");
    };
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw failed("written");
        done += static_cast<std::size_t>(n);
    }
    if (t.exists) {
        // Root keeps the owner; a user keeps the group where they may.
        if (::geteuid() == 0) {
            if (::fchown(fd.get(), t.st.st_uid, t.st.st_gid) != 0) throw failed("given its owner");
        } else if (t.st.st_gid != ::getegid() &&
                   ::fchown(fd.get(), static_cast<uid_t>(-1), t.st.st_gid) != 0) {
            // A group the user is no member of: the file gets the user's own, as any save does.
        }
        if (::fchmod(fd.get(), t.st.st_mode & 07777) != 0) throw failed("given its permissions");
    }
    if (::fsync(fd.get()) != 0) throw failed("written");
    // Closed here rather than by the owner: a failing close is a failed write to be told.
    if (::close(fd.release()) != 0) throw failed("written");

    if (t.exists) {
        // A change made meanwhile (xscreensaver-settings saving, say) is not lost under this one.
        struct stat now {};
        if (::fstatat(folder.get(), t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !Same(now, t.st))
            throw Refusal(t.shown + " changed meanwhile: nothing changed; run the command again");
        if (::renameat(folder.get(), staged.c_str(), folder.get(), t.name.c_str()) != 0)
            throw failed("put in place");
    } else {
        // A file made meanwhile stays: the new one never replaces it.
        if (::renameat2(folder.get(), staged.c_str(), folder.get(), t.name.c_str(),
                        RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                throw Refusal(t.shown + " was made meanwhile: nothing changed; run the command "
                                        "again");
            if (errno != EINVAL && errno != ENOSYS) throw failed("put in place");
            // A file system without that rename: a second name fails the same way.
            if (::linkat(folder.get(), staged.c_str(), folder.get(), t.name.c_str(), 0) != 0) {
                if (errno == EEXIST)
                    throw Refusal(t.shown + " was made meanwhile: nothing changed; run the "
                                            "command again");
                throw failed("put in place");
            }
            ::unlinkat(folder.get(), staged.c_str(), 0);
        }
    }
    renamed = true;
    (void)::fsync(folder.get());
}

}  // namespace

std::vector<std::string> XScreenSaverDefaultsFiles() {
    // Debian's, then the other places X's libraries look for application defaults.
    return {"/etc/X11/app-defaults/XScreenSaver", "/usr/share/X11/app-defaults/XScreenSaver",
            "/usr/lib/X11/app-defaults/XScreenSaver",
            "/usr/local/share/X11/app-defaults/XScreenSaver"};
}

int AddToXScreenSaver(const std::string& home, const std::vector<std::string>& defaultsFiles,
                      std::ostream& out, std::ostream& err) {
    const std::string saver = "\"" + std::string(xss::kSaverName) + "\"";
    try {
        if (home.empty())
            throw Refusal("HOME is not set, so there is no ~/.xscreensaver to change");
        const Target t = Locate(home);
        std::string old;
        if (t.exists) {
            UniqueFd folder(::open(t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            UniqueFd fd(folder ? ::openat(folder.get(), t.name.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                               : -1);
            struct stat st {};
            if (!fd) throw Refusal(t.shown + " cannot be read: " + Why(errno));
            if (::fstat(fd.get(), &st) != 0 || !Same(st, t.st))
                throw Refusal(t.shown + " changed meanwhile: nothing changed; run the command "
                                        "again");
            old = ReadAll(fd.get(), t.shown);
        }
        const xss::Listing listing = t.exists ? xss::FindSaver(old) : xss::Listing::NoList;
        if (listing == xss::Listing::Listed) {
            out << saver << " is in the list of screen savers in " << t.shown
                << " already: nothing changed.\n";
            return 0;
        }
        if (listing == xss::Listing::ListedOff) {
            out << saver << " is in the list of screen savers in " << t.shown
                << " already, turned off: nothing changed. Tick it in xscreensaver-settings to "
                   "use it.\n";
            return 0;
        }

        std::string updated, said;
        if (listing == xss::Listing::Absent) {
            updated = *xss::WithSaver(old);
            said = "Added " + saver + " to the list of screen savers in " + t.shown + ".";
        } else {
            const auto [list, from] = DefaultsList(defaultsFiles);
            if (t.exists) {
                updated = AppendedList(old, list, from);
                said = "Added XScreenSaver's own list of screen savers (from " + from + ") to " +
                       t.shown + ", which had none, with " + saver + " in it.";
            } else {
                updated = MadeHeader(from) + list;
                said = "Made " + t.shown + ": XScreenSaver's own list of screen savers (from " +
                       from + ") with " + saver + " added.";
            }
        }
        if (!OnlyTheSaverAdded(old, updated, listing == xss::Listing::Absent))
            throw Refusal("the list in " + t.shown +
                          " is laid out in a way this command cannot add to safely: nothing "
                          "changed; add the line of vexascr(6) by hand");
        Replace(t, updated);
        out << said
            << "\nChoose it in xscreensaver-settings; a running XScreenSaver reads the "
               "new list when it next starts a screen saver.\n";
        return 0;
    } catch (const Refusal& refusal) {
        err << "vexascr: " << refusal.what() << "\n";
        return 1;
    }
}

int AnswerXScreenSaverAdd(int argc, const char* const* argv) {
    if (argc < 2 || std::string_view(argv[1]) != "--xscreensaver-add") return -1;
    if (argc > 2) {
        std::fprintf(stderr, "vexascr: --xscreensaver-add takes nothing after it\n");
        return 1;
    }
    const char* home = std::getenv("HOME");
    std::ostringstream out, err;
    int status = AddToXScreenSaver(home ? home : "", XScreenSaverDefaultsFiles(), out, err);
    if (!err.str().empty()) std::fputs(err.str().c_str(), stderr);
    if (std::fputs(out.str().c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
        std::fprintf(stderr, "vexascr: cannot write to standard output: %s\n",
                     std::strerror(errno));
        status = 1;
    }
    return status;
}

}  // namespace vexa
