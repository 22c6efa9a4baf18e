// A display whose X server or client libraries give no OpenGL: the first put reports a
// renderer failure, the saver can end its run, nothing crashes.
#include <gtest/gtest.h>

#include "core/Failure.h"
#include "tests/controls/renderer/RendererFixture.h"

namespace vexa::gltext::test {
namespace {

using NoOpenGL = RendererFixture;

TEST_F(NoOpenGL, FirstPutFailsAndLaterPutsFailToo) {
    GLTextRenderer c(RendererKind::Saver, ProgramNearestDepth(RendererKind::Saver),
                     static_cast<WindowId>(host->winId()));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            c.putHeight(6900);
            FAIL() << "the put was taken";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Renderer);
        }
    }
    EXPECT_THROW(c.putVisible(true), Failure);
    EXPECT_EQ(c.getHeight(), 0.0f);
    EXPECT_EQ(c.window(), nullptr);
}

}  // namespace
}  // namespace vexa::gltext::test
