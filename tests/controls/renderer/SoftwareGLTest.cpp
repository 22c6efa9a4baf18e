// Telling a software renderer from the display, and the thread count llvmpipe is given. The
// program's own start-up order is kept: the count is set before the GUI application loads any
// OpenGL library, so the threads llvmpipe starts can be counted.
#include <QApplication>
#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "controls/renderer/GLTextWindow.h"
#include "controls/renderer/Shaders.h"
#include "controls/renderer/SoftwareGL.h"
#include "tests/support/Named.h"
#include "tests/support/XServer.h"

namespace vexa::gltext {
namespace {

// One row of the table: what is known of the display, the user's environment, the number of cores,
// and the count expected. Empty threads means that no count is to be set, while 0 is a real count
// and means drawing on the calling thread.
struct ThreadCase {
    const char* name;
    DisplayFacts facts;
    GLEnvironment env;
    int cores;
    std::optional<int> threads;
};

constexpr long k1024x768 = 1024L * 768;
constexpr long kFullHd = 1920L * 1080;
constexpr long kQhd = 2560L * 1440;
// 4194304 pixels, the largest screen still drawn without extra threads. 2560x1638 has 4193280 and
// is the nearest size of that width that fits.
constexpr long kLastCallingThread = 4L << 20;  // 2560x1638
constexpr long kUltraWide = 3440L * 1440;
constexpr long k4K = 3840L * 2160;
constexpr long k8K = 7680L * 4320;

class RasterThreads : public testing::TestWithParam<ThreadCase> {};

TEST_P(RasterThreads, FollowTheRendererTheScreenAndTheUser) {
    const ThreadCase& c = GetParam();
    // Compares optionals, so an empty result and a count of 0 do not pass for each other.
    EXPECT_EQ(SoftwareRasterThreads(c.facts, c.env, c.cores), c.threads);
}

// Above the limit the expected counts agree with one thread for each started 2^20 pixels, at most
// 8 and at most the cores: 3440x1440 is 4.7 of them and gives 5, 3840x2160 is 7.9 and gives 8, or
// 3 on three cores. A single core gives 0. A count from the user wins over all of this, even under
// an address space limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, RasterThreads,
    testing::Values(
        ThreadCase{"XvfbDrawsOnTheCallingThread", {false, k1024x768}, {}, 15, 0},
        ThreadCase{"FullHd", {false, kFullHd}, {}, 15, 0},
        ThreadCase{"Qhd", {false, kQhd}, {}, 15, 0},
        ThreadCase{"LastOnTheCallingThread", {false, kLastCallingThread}, {}, 15, 0},
        ThreadCase{"FirstWithThreads", {false, kLastCallingThread + 1}, {}, 15, 5},
        ThreadCase{"UltraWide", {false, kUltraWide}, {}, 15, 5},
        ThreadCase{"FourK", {false, k4K}, {}, 15, 8},
        ThreadCase{"EightKCapped", {false, k8K}, {}, 15, 8},
        ThreadCase{"FewerCoresThanWanted", {false, k4K}, {}, 3, 3},
        ThreadCase{"OneCoreDrawsOnTheCallingThread", {false, k4K}, {}, 1, 0},
        ThreadCase{"GpuLeftAlone", {true, k1024x768}, {}, 15, std::nullopt},
        ThreadCase{"SoftwareAskedFor", {true, k1024x768}, {"1", nullptr, nullptr}, 15, 0},
        ThreadCase{"SoftwareNotAskedFor",
                   {true, k1024x768},
                   {"false", nullptr, nullptr},
                   15,
                   std::nullopt},
        ThreadCase{"LlvmpipeChosen", {true, k1024x768}, {nullptr, "llvmpipe", nullptr}, 15, 0},
        ThreadCase{
            "GpuDriverChosen", {true, k1024x768}, {nullptr, "zink", nullptr}, 15, std::nullopt},
        ThreadCase{"UsersCountKept", {false, k1024x768}, {nullptr, nullptr, "6"}, 15, std::nullopt},
        ThreadCase{"UnknownScreenSize", {false, 0}, {}, 15, 0},
        ThreadCase{"LimitedAddressSpaceDrawsOnTheCallingThread",
                   {false, k4K},
                   {nullptr, nullptr, nullptr, true},
                   15,
                   0},
        ThreadCase{"UsersCountKeptUnderALimit",
                   {false, k4K},
                   {nullptr, nullptr, "6", true},
                   15,
                   std::nullopt}),
    vexa::test::Named());

TEST(SoftwareGL, XvfbOffersNoDirectRendering) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    const DisplayFacts facts = QueryDisplay(c, screen);
    xcb_disconnect(c);
    EXPECT_FALSE(facts.directRendering);
    // The size main starts its X server with; the two must be changed together.
    EXPECT_EQ(facts.pixels, k1024x768);
    EXPECT_TRUE(ExpectSoftwareGL(facts, {}));
}

TEST(SoftwareGL, NoDisplayMeansNothingKnown) {
    // xcb_connect does not return null on failure but a connection in an error state, which still
    // has to be given to xcb_disconnect.
    xcb_connection_t* c = xcb_connect(":4097", nullptr);
    const DisplayFacts facts = QueryDisplay(c, 0);
    xcb_disconnect(c);
    EXPECT_FALSE(facts.directRendering);
    EXPECT_EQ(facts.pixels, 0);
}

// Counts this process's threads by name, as Linux lists each one as a directory under
// /proc/self/task. Mesa names its raster threads llvmpipe- and a number.
int LlvmpipeThreads() {
    int n = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread that ends after the listing has no file to open and is left out.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("llvmpipe-")) ++n;
    }
    return n;
}

TEST(SoftwareGL, LlvmpipeStartsTheThreadsSetBeforeTheApplication) {
    // Set by main, where 1024x768 pixels give a count of 0. Without it the thread count below
    // would prove nothing.
    ASSERT_STREQ(std::getenv("LP_NUM_THREADS"), "0");
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    // The threads can only be looked for once the driver is loaded and the context is in use.
    ASSERT_TRUE(context.makeCurrent(&surface));
    // Mesa's own choice would be one thread per core.
    EXPECT_EQ(LlvmpipeThreads(), 0);
}

TEST(SoftwareGL, ACountTheUserSetIsKept) {
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string before = std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "";
    // For this screen the program itself would choose 0, so a 5 that is still there afterwards
    // shows that the call left it alone.
    setenv("LP_NUM_THREADS", "5", 1);
    LimitSoftwareRasterThreads();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5");
    // Put back because the thread test above expects "0", and the tests may run in another order.
    setenv("LP_NUM_THREADS", before.c_str(), 1);
}

// The window asks for the samples that suit the renderer; a wrong guess is put right once the
// context names the renderer.
TEST(SoftwareGL, AutomaticSamplesEndAtNoneOnLlvmpipeWhateverTheGuess) {
    // Tries the right guess and the wrong one. Both must end at the same format, as the context's
    // real renderer decides and not the guess.
    for (bool guess : {true, false}) {
        GLTextWindow window(nullptr, kAutoSamples, true, guess);
        window.setGeometry(0, 0, 64, 48);
        ASSERT_EQ(window.initialize(kVertexShader, kFragmentShader), std::nullopt);
        EXPECT_TRUE(window.softwareRenderer());
        EXPECT_EQ(window.format().samples(), 0) << "guess " << guess;
        // The requested format is checked too, so the window must also have stopped asking for
        // samples, not just have been given none.
        EXPECT_EQ(window.requestedFormat().samples(), 0) << "guess " << guess;
    }
}

}  // namespace
}  // namespace vexa::gltext

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, so it is done before an X server is started.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    vexa::test::XServer server(vexa::test::XServer::Kind::Xvfb, 1024, 768);
    // Has to come before the count and the application, since both look at the display this
    // process is pointed to.
    if (!vexa::test::UseForThisProcess(server)) return 1;
    // As the program starts: the count first, then the application that loads OpenGL.
    unsetenv("LP_NUM_THREADS");
    vexa::gltext::LimitSoftwareRasterThreads();
    // Declared after the server, so it is destroyed first and its display connection closes while
    // the server still runs.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
