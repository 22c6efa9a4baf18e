/*
 * Speaks just enough of the RFB 3.8 protocol, over a Unix socket, to ask a VNC server for a new
 * desktop size and screen layout. The handshake runs in fixed order: version, security type,
 * result, shared flag, server init. Then the requests go out in one write and messages are read
 * until the server answers. An empty string means success, any other is the reason for the
 * failure. Numbers on the wire have their high byte first.
 */
#include "tests/support/VncLayout.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vexa::test {
namespace {

constexpr int kTimeoutMs = 5000;

class Link {
public:
    explicit Link(const std::string& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Link() {
        if (fd_ >= 0) close(fd_);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool ok() const { return fd_ >= 0; }

    // A stream may deliver a message in pieces, so this loops until size bytes have come. The time
    // limit applies to each wait, not to the whole read.
    bool read(void* into, std::size_t size) {
        auto* at = static_cast<char*>(into);
        while (size > 0) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, kTimeoutMs) <= 0) return false;
            const ssize_t n = ::read(fd_, at, size);
            if (n <= 0) return false;
            at += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    // A partial write counts as failure; the messages are short, 42 bytes for a layout with one
    // screen.
    bool write(const std::string& bytes) {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Bytes that are not needed must still be read, or the next message would be looked for in the
    // middle of this one.
    bool skip(std::size_t size) {
        char buffer[4096];
        while (size > 0) {
            const std::size_t n = std::min(size, sizeof buffer);
            if (!read(buffer, n)) return false;
            size -= n;
        }
        return true;
    }
    // Reads messages until the server's answer to the layout request: a desktop size rectangle
    // with x 1, whose y tells the result (0: done). Pixels (raw, the only encoding asked for),
    // bells and cut text on the way are passed over.
    std::string answer(int bytesPerPixel) {
        // The limit keeps a server that goes on sending other messages from holding the test
        // forever.
        for (int messages = 0; messages < 100; ++messages) {
            unsigned char type = 0;
            if (!read(&type, 1)) return "no answer to the layout";
            if (type == 2) continue;  // bell
            if (type == 3) {          // cut text
                unsigned char head[7];
                if (!read(head, sizeof head)) return "a cut message";
                // Three padding bytes come first, then the length in four.
                if (!skip(std::size_t(head[3]) << 24 | head[4] << 16 | head[5] << 8 | head[6]))
                    return "a cut message";
                continue;
            }
            unsigned char head[3];
            if (type != 0) return "an unexpected message " + std::to_string(type);
            if (!read(head, sizeof head)) return "a cut message";
            const int rects = head[1] << 8 | head[2];
            for (int i = 0; i < rects; ++i) {
                unsigned char r[12];
                if (!read(r, sizeof r)) return "a cut rectangle";
                const int x = r[0] << 8 | r[1], y = r[2] << 8 | r[3];
                const int w = r[4] << 8 | r[5], h = r[6] << 8 | r[7];
                // Encodings are signed: the bytes FF FF FE CC are -308.
                const auto encoding = static_cast<std::int32_t>(std::uint32_t(r[8]) << 24 |
                                                                std::uint32_t(r[9]) << 16 |
                                                                std::uint32_t(r[10]) << 8 | r[11]);
                if (encoding == 0) {
                    if (!skip(std::size_t(w) * std::size_t(h) * std::size_t(bytesPerPixel)))
                        return "cut pixels";
                    continue;
                }
                if (encoding != kExtendedDesktopSize) return "an unexpected rectangle";
                unsigned char count[4];
                // One byte counts the screens and three are padding; each screen then takes 16
                // bytes, which are skipped because only the result matters.
                if (!read(count, sizeof count) || !skip(std::size_t(count[0]) * 16))
                    return "a cut layout";
                // With another x the rectangle reports a layout that is not the reply to this
                // client, so reading goes on.
                if (x == 1)
                    return y == 0 ? ""
                                  : "the server refused the layout (" + std::to_string(y) + ")";
            }
        }
        return "no answer to the layout";
    }

    static constexpr std::int32_t kExtendedDesktopSize = -308;

private:
    int fd_ = -1;
};

// High byte first whatever the machine's own order: 800 is 0x0320 and goes out as 03 20.
void Put16(std::string& out, int v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, static_cast<int>(v >> 16));
    Put16(out, static_cast<int>(v & 0xFFFF));
}

}  // namespace

std::string SetVncLayout(const std::string& socketPath, int width, int height,
                         const std::vector<VncScreen>& screens) {
    Link link(socketPath);
    if (!link.ok()) return "cannot connect to " + socketPath;
    char version[12];
    if (!link.read(version, sizeof version) || !link.write("RFB 003.008\n"))
        return "no RFB greeting";
    unsigned char count = 0;
    if (!link.read(&count, 1) || count == 0) return "no security types";
    std::string types(count, '\0');
    // Type 1 is the one without authentication, and the only one this client can use.
    if (!link.read(types.data(), count) || types.find('\1') == std::string::npos)
        return "the server wants a password";
    unsigned char result[4];
    // Version 3.8 sends a result even when there is no authentication, so it must be read before
    // going on. Zero means accepted.
    if (!link.write(std::string(1, '\1')) || !link.read(result, 4) || result[3] != 0)
        return "the server refused the connection";
    // Shared: other viewers (none in a test) stay.
    unsigned char init[24];
    if (!link.write(std::string(1, '\1')) || !link.read(init, sizeof init)) return "no server init";
    // The last four of the 24 bytes give the length of the desktop name, which follows and has to
    // be taken off the stream.
    std::string name(
        static_cast<std::size_t>(init[20] << 24 | init[21] << 16 | init[22] << 8 | init[23]), '\0');
    if (!link.read(name.data(), name.size())) return "no desktop name";

    std::string out;
    out += '\2';  // SetEncodings: only the desktop size one
    out += '\0';
    Put16(out, 1);
    Put32(out, static_cast<std::uint32_t>(Link::kExtendedDesktopSize));
    out += static_cast<char>(251);  // SetDesktopSize
    out += '\0';
    Put16(out, width);
    Put16(out, height);
    // The count has a single byte on the wire, so a layout can hold at most 255 screens.
    out += static_cast<char>(screens.size());
    out += '\0';
    std::uint32_t id = 1;
    for (const VncScreen& s : screens) {
        // Screens are numbered from 1 in the order given.
        Put32(out, id++);
        Put16(out, s.x);
        Put16(out, s.y);
        Put16(out, s.width);
        Put16(out, s.height);
        Put32(out, 0);
    }
    // An update request, so that the answer comes at once.
    out += '\3';
    // Incremental, and for one pixel only, so that hardly any picture data comes along with the
    // answer.
    out += '\1';
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    if (!link.write(out)) return "the layout could not be sent";
    // Byte 4 is the server's bits per pixel, 32 giving 4 bytes. No other pixel format was
    // requested, so this one sizes the raw rectangles to skip.
    return link.answer(std::max(1, init[4] / 8));
}

}  // namespace vexa::test
