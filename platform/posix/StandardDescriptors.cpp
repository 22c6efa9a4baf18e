#include "platform/posix/StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/kit/UniqueFd.h"

namespace vexa::posix {

void KeepStandardDescriptorsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, since those below it are open by now.
        UniqueFd opened(open("/dev/null", O_RDWR));
        if (opened.get() == fd) (void)opened.release();  // the standard descriptor now
        else if (opened) dup2(opened.get(), fd);
    }
}

}  // namespace vexa::posix
