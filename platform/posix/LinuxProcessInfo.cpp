#include "platform/posix/LinuxProcessInfo.h"

#include <QCoreApplication>
#include <unistd.h>
#include <vector>

namespace vexa::posix {

std::string LinuxProcessInfo::programFolder() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) break;
        if (static_cast<std::size_t>(n) < buf.size()) {
            std::string path(buf.data(), static_cast<std::size_t>(n));
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos) break;
            return slash == 0 ? "/" : path.substr(0, slash);
        }
        if (buf.size() >= (1u << 20)) break;
        buf.resize(buf.size() * 2);
    }
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    return "";
}

}  // namespace vexa::posix
