// A settings program takes the preview's windows away while the preview draws: it destroys its
// own host window, or only the preview's picture box inside it. The server destroys the text
// control's window with them, and the preview must notice before its renderer touches that
// window again: Mesa's software renderer, asked for the size of a window that is gone, goes on
// with a size it never got and writes past its buffers (glibc's heap checks, SIGSEGV).
//
// Several previews run at once, each in a host of its own, so that their pictures and the
// losses overlap; half of the losses come straight after an expose of the control's window (a
// host uncovered and closed at once), which has the preview draw at that very moment. Every
// preview must end by itself with status 0, without a core and without a word on standard error,
// and the size of its window must never be asked for once the window is gone: whether that
// corrupts the heap is chance, the request is not (the server's RECORD extension shows it).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "tests/reliability/Harness.h"
#include "tests/support/ClientRecord.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

using Clock = std::chrono::steady_clock;

// Previews running side by side in each batch.
constexpr int kSideBySide = 8;

enum class Taken { Host, PictureBox };

struct LossCase {
    const char* name;
    Taken taken;
};

void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

const LossCase kLosses[] = {
    {"HostDestroyed", Taken::Host},
    {"PictureBoxDestroyed", Taken::PictureBox},
};

struct Preview {
    unsigned long host = 0;
    unsigned long box = 0;      // the picture box, the host's child
    unsigned long control = 0;  // the text control's window, the picture box's child
    std::unique_ptr<Program> program;
};

// The picture box in the host and the control's window in it, once the preview has put them
// there; false when it did not within the time.
bool WaitForWindows(XClient& look, Preview& p, std::chrono::seconds within) {
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
        const auto boxes = look.children(p.host);
        if (!boxes.empty()) {
            const auto controls = look.children(boxes.front());
            if (!controls.empty()) {
                p.box = boxes.front();
                p.control = controls.front();
                return true;
            }
        }
        if (p.program->wait(0ms)) return false;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

class PreviewHostLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(PreviewHostLossTest, EveryPreviewEndsCleanly) {
    const LossCase& loss = GetParam();
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    Scratch scratch;
    const int batches = Rounds(3);
    int tried = 0, clean = 0;
    for (int batch = 0; batch < batches; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch + 1));
        std::vector<Preview> previews(kSideBySide);
        for (std::size_t i = 0; i < previews.size(); ++i) {
            Preview& p = previews[i];
            // Side by side, each in full view: a window under another gets no exposes.
            test::NewWindow host;
            host.where = {static_cast<int>(i % 6) * 160, static_cast<int>(i / 6) * 120, 152, 112};
            host.waitViewable = false;
            p.host = look.makeWindow(host);
            p.program = std::make_unique<Program>(
                std::vector<std::string>{"/P", std::to_string(p.host)}, scratch, server.name(),
                RunOptions{.coreDumps = true, .env = {}, .launcher = {}});
            ASSERT_TRUE(p.program->started());
        }
        std::vector<unsigned long> controls;
        for (Preview& p : previews) {
            ASSERT_TRUE(WaitForWindows(look, p, 20s))
                << "a preview never came into its host ("
                << (p.program->wait(0ms) ? DescribeStatus(*p.program->wait(0ms)) : "still running")
                << "): " << p.program->errors();
            controls.push_back(p.control);
        }
        // What the server refuses the previews from now on.
        test::ClientRecord refused(server.name(), controls);
        ASSERT_TRUE(refused.ok()) << refused.why();

        // Drawing for a moment, then the losses one after another, each at another point of
        // the previews' ticks.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * batch));
        for (std::size_t i = 0; i < previews.size(); ++i) {
            const Preview& p = previews[i];
            if (i % 2 == 1) XClearArea(look.display(), p.control, 0, 0, 0, 0, True);
            look.destroy(loss.taken == Taken::Host ? p.host : p.box);
            std::this_thread::sleep_for(std::chrono::milliseconds(3 + 11 * (i % 4)));
        }
        std::vector<bool> ended(previews.size());
        for (std::size_t i = 0; i < previews.size(); ++i) {
            const Preview& p = previews[i];
            const auto status = p.program->wait(10s);
            EXPECT_TRUE(status) << "a preview still runs 10 s after its windows went";
            if (!status) continue;
            const std::string errors = p.program->errors();
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
                << DescribeStatus(*status) << "\n"
                << errors;
            EXPECT_EQ(errors, "");
            ended[i] = WIFEXITED(*status) && WEXITSTATUS(*status) == 0 && errors.empty();
            if (loss.taken == Taken::PictureBox) look.destroy(p.host);
        }
        // The size of a window that is gone is what Mesa's software renderer misreads: asked
        // once, it may or may not corrupt the heap, so every such request is a fault, crash or
        // not. Only Mesa asks for the control's size (GetGeometry); the control's own check
        // asks for its attributes.
        refused.collect();
        const auto& errors = refused.errors();
        EXPECT_EQ(refused.clientsEnded(), static_cast<int>(previews.size()))
            << "the record missed previews";
        for (std::size_t i = 0; i < previews.size(); ++i) {
            bool askedForSize = false;
            for (const auto& e : errors)
                askedForSize |= e.majorOpcode == X_GetGeometry && e.resource == previews[i].control;
            EXPECT_FALSE(askedForSize)
                << "preview " << i + 1 << " had its window's size asked for after it was gone";
            ++tried;
            if (ended[i] && !askedForSize) ++clean;
        }
    }
    EXPECT_TRUE(scratch.coreFiles().empty());
    std::printf("%s: previews %d, ended cleanly %d\n", loss.name, tried, clean);
}

INSTANTIATE_TEST_SUITE_P(HostLosses, PreviewHostLossTest, ::testing::ValuesIn(kLosses),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace vexa::reliability
