#pragma once
// The saver's run lock as a file in the user's runtime folder, held with flock: the kernel lets
// go of it when its holder ends, however it ends, so a saver that was killed leaves no lock that
// counts. The file holds the holder's process number, for the message of a saver that finds it
// held.
//
// The folder is $XDG_RUNTIME_DIR where that is an absolute path to a folder of this user's
// alone, as the session makes it; else "vexascr-<uid>" in the temporary folder ($TMPDIR when it
// is an absolute path, else /tmp), made for this user alone, and refused when it is anything
// else (a link, or a folder of someone else's). Nothing at the file's name inside the folder is
// followed: a link, a FIFO or another user's file planted there is taken away and a file of our
// own made in its place; nothing outside the folder is opened or written. The descriptors are
// close-on-exec: no program this one starts holds the lock.
#include <string>

#include "platform/RunLock.h"
#include "platform/kit/UniqueFd.h"

namespace vexa::posix {

class FlockRunLock final : public RunLock {
public:
    // key: what the lock is for (the display); any text, made safe for the file's name.
    explicit FlockRunLock(std::string key);
    ~FlockRunLock() override;
    FlockRunLock(const FlockRunLock&) = delete;
    FlockRunLock& operator=(const FlockRunLock&) = delete;

    Result acquire() override;
    void release() override;

    // The lock file, once acquire() has found its folder; empty before.
    const std::string& path() const { return path_; }

private:
    Result unavailable(const std::string& why) const;
    bool clearName();

    std::string name_;
    std::string path_;
    UniqueFd folder_;
    UniqueFd file_;
};

// The name of the lock file for key: "vexascr-saver-<key>.lock", with every byte of key that is
// not a letter, a digit or one of . : _ - written as %XX, and a long key shortened to its hash.
std::string RunLockFileName(const std::string& key);

}  // namespace vexa::posix
