/*
 * Compares the screen and system queries with values known in advance: text literals for the
 * parsers, the test server's geometry for the X queries, and libc's own answers for the kernel and
 * the names. The parsing functions take their text as an argument, so odd kernel, processor and
 * memory reports can be tried on one machine. The fixture's tests use the display named by
 * DISPLAY, while others open a second server or a display that cannot be reached. Calls that fill
 * a string take a capacity and report a length, and whether that length counts the null differs
 * from call to call.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <pwd.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/x11/LinuxSystemQueries.h"
#include "platform/x11/QtScreenMetrics.h"
#include "tests/platform/x11/X11TestEnv.h"
#include "tests/support/XServer.h"

namespace vexa::x11 {
namespace {

TEST(ScreenMetricsTest, FifteenTwipsPerPixelAt96Dpi) {
    // The test main's Xvfb: 1024x768 at -dpi 96.
    QtScreenMetrics metrics;
    // An inch has 1440 twips, so 96 dots per inch give 1440 / 96 = 15 twips for a pixel. The width
    // is then 1024 * 15 = 15360 and the height 768 * 15 = 11520.
    EXPECT_FLOAT_EQ(metrics.twipsPerPixelX(), 15.0f);
    EXPECT_FLOAT_EQ(metrics.twipsPerPixelY(), 15.0f);
    EXPECT_FLOAT_EQ(metrics.widthTwips(), 1024.0f * 15.0f);
    EXPECT_FLOAT_EQ(metrics.heightTwips(), 768.0f * 15.0f);
}

struct ReleaseCase {
    const char* release;
    std::uint32_t major, minor, build;
    const char* extra;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its release text
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ReleaseCase& c) {
    return out << '"' << c.release << '"';
}

class KernelReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(KernelReleaseTest, ThreeNumbersAndTheRest) {
    const ReleaseCase& c = GetParam();
    OsVersionRecord r;
    // With no null left in the array, the string comparison below fails unless the parser writes
    // its own terminator, even when the extra text is empty.
    r.servicePack.fill('z');  // whatever was there goes
    ParseKernelRelease(c.release, r);
    EXPECT_EQ(r.majorVersion, c.major) << c.release;
    EXPECT_EQ(r.minorVersion, c.minor) << c.release;
    EXPECT_EQ(r.buildNumber, c.build) << c.release;
    EXPECT_EQ(r.platformId, 2u);
    EXPECT_EQ(std::string(r.servicePack.data()), c.extra) << c.release;
}

INSTANTIATE_TEST_SUITE_P(Table, KernelReleaseTest,
                         ::testing::Values(ReleaseCase{"6.1.0-18-amd64", 6, 1, 0, "-18-amd64"},
                                           ReleaseCase{"5.15.133.1-microsoft-standard-WSL2", 5, 15,
                                                       133, ".1-microsoft-standard-WSL2"},
                                           ReleaseCase{"6.8.0", 6, 8, 0, ""},
                                           ReleaseCase{"6.9-rc3", 6, 9, 0, "-rc3"},
                                           ReleaseCase{"4.", 4, 0, 0, "."},
                                           ReleaseCase{"", 0, 0, 0, ""},
                                           ReleaseCase{"custom", 0, 0, 0, "custom"},
                                           ReleaseCase{"99999999999.1.2", 0xFFFFFFFFu, 1, 2, ""}));

TEST(KernelReleaseTest, ExtraTextKeepsItsTerminatingNull) {
    OsVersionRecord r;
    ParseKernelRelease("1.2.3" + std::string(300, 'x'), r);
    // Of the 300 letters only 127 are kept, because the last place is reserved for the null.
    EXPECT_EQ(r.servicePack.back(), '\0');
    EXPECT_EQ(std::string(r.servicePack.data()), std::string(127, 'x'));
}

TEST(ProcessorTest, TypeByArchitectureAndLevelByFamily) {
    const char* intel =
        "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n";
    const char* amd = "processor\t: 0\ncpu family\t: 25\n";
    const char* arm = "processor\t: 0\nCPU architecture: 8\n";
    struct Case {
        const char* machine;
        const char* cpuinfo;
        std::uint32_t type;
        std::uint16_t level;
    };
    // For 32-bit x86 the type follows the family, 3 to 386 and 4 to 486, but family 6 gives 586.
    // x86_64 gives 8664 whatever the family, even with empty text. The level is the "cpu family"
    // number, or "CPU architecture" on ARM, and 0 when neither is there.
    for (Case c : {Case{"x86_64", intel, 8664, 6}, Case{"x86_64", amd, 8664, 25},
                   Case{"i686", intel, 586, 6}, Case{"i386", "cpu family\t: 4\n", 486, 4},
                   Case{"i386", "cpu family\t: 3\n", 386, 3}, Case{"aarch64", arm, 0, 8},
                   Case{"riscv64", "hart\t: 0\n", 0, 0}, Case{"x86_64", "", 8664, 0}}) {
        ProcessorRecord r;
        ProcessorFromCpuInfo(c.machine, c.cpuinfo, r);
        EXPECT_EQ(r.processorType, c.type) << c.machine;
        EXPECT_EQ(r.processorLevel, c.level) << c.machine;
    }
}

TEST(MemoryTest, TotalInBytesAndTheShareInUse) {
    MemoryRecord r;
    ASSERT_TRUE(MemoryFromMeminfo("MemTotal:       16000000 kB\nMemFree:  1000 kB\n"
                                  "MemAvailable:    4000000 kB\n",
                                  r));
    EXPECT_EQ(r.totalPhysical, 16000000LL * 1024) << "beyond 32 bits";
    // (16000000 - 4000000) / 16000000 is 75 percent; the 1000 kB of MemFree would have given 99.
    EXPECT_EQ(r.memoryLoad, 75u);
    ASSERT_TRUE(MemoryFromMeminfo("MemTotal: 1000 kB\nMemFree: 900 kB\n", r));
    // (1000 - 900) / 1000 is 10 percent.
    EXPECT_EQ(r.memoryLoad, 10u) << "MemFree when MemAvailable is missing";
    EXPECT_FALSE(MemoryFromMeminfo("nothing here\n", r));
}

struct SystemFixture : ::testing::Test {
    LinuxSystemQueries system;  // on the test main's display
};

TEST_F(SystemFixture, VersionIsTheNtFamilyAndTheKernelRelease) {
    OsVersionRecord r;
    ASSERT_TRUE(system.getVersion(r));
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(r.platformId, 2u);
    // Only the part before the first dot is compared, so "6.1.0-18-amd64" is checked as "6".
    EXPECT_EQ(std::to_string(r.majorVersion),
              std::string(u.release).substr(0, std::string(u.release).find('.')));
    MemoryRecord m;
    system.getMemory(m);
    EXPECT_GT(m.totalPhysical, 64LL * 1024 * 1024);
    EXPECT_LE(m.memoryLoad, 100u);
}

TEST_F(SystemFixture, NamesOfTheMachineAndTheUser) {
    std::string name;
    // The size goes in as the capacity with the null and comes out as the length without it, so 16
    // leaves room for 15 characters.
    std::uint32_t size = 16;
    ASSERT_TRUE(system.getComputerName(name, size));
    char host[256] = {};
    // The array starts zeroed and its last byte is held back, so the name stays terminated even if
    // it is cut.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(size, name.size());
    EXPECT_LE(name.size(), 15u);
    // rfind from position 0 can match only at the start, which allows for a host name longer than
    // 15 characters.
    EXPECT_EQ(std::string(host).rfind(name, 0), 0u) << "a beginning of the host name";

    std::string user;
    size = 255;
    ASSERT_TRUE(system.getUserName(user, size));
    EXPECT_EQ(user, getpwuid(geteuid())->pw_name);
    EXPECT_EQ(size, user.size() + 1) << "the size counts the null";
    // One place holds just the null, so the call must fail and still report the full need. The
    // last check reads the length of user, which therefore has to keep the name from the first
    // call.
    size = 1;
    EXPECT_FALSE(system.getUserName(user, size));
    EXPECT_EQ(size, user.size() + 1) << "the size needed";
}

TEST_F(SystemFixture, FoldersExistAndReportTheSizeNeeded) {
    std::string buffer(260, ' ');
    // The returned count leaves out the null, so it can be used directly to cut the padded buffer.
    const std::uint32_t n = system.getWindowsDirectory(buffer, 260);
    EXPECT_EQ(buffer.substr(0, n), "/etc");
    buffer.assign(260, ' ');
    const std::uint32_t m = system.getSystemDirectory(buffer, 260);
    ASSERT_GT(m, 0u);
    const std::string lib = buffer.substr(0, m);
    EXPECT_TRUE(std::filesystem::is_directory(lib)) << lib;
    std::string tiny(2, ' ');
    // Here the null is counted: four characters and one make 5. A result above the capacity passed
    // in tells the caller that the buffer was too small.
    EXPECT_EQ(system.getWindowsDirectory(tiny, 2), 5u) << "\"/etc\" and its null";
}

TEST_F(SystemFixture, MetricsAndDepthComeFromTheXScreen) {
    EXPECT_EQ(system.getSystemMetric(kSmCxScreen), 1024);
    EXPECT_EQ(system.getSystemMetric(kSmCyScreen), 768);
    EXPECT_EQ(system.getSystemMetric(kSmCxFullScreen), 1024) << "no manager, no panels";
    EXPECT_EQ(system.getSystemMetric(kSmCyFullScreen), 768);
    EXPECT_EQ(system.getSystemMetric(kSmSlowMachine), 0);
    EXPECT_EQ(system.getSystemMetric(9999), 0);
    EXPECT_EQ(system.getDeviceCaps(kPlanes), 1);
    EXPECT_EQ(system.getDeviceCaps(kBitsPixel), 24);

    // A second server of depth 16 shows that the answers follow the display given to the object,
    // not DISPLAY or fixed values.
    test::XServer shallow(test::XServer::Kind::Xvfb, 800, 600, 16);
    ASSERT_TRUE(shallow.started()) << shallow.error();
    LinuxSystemQueries other(shallow.name());
    EXPECT_EQ(other.getDeviceCaps(kBitsPixel), 16);
    // Callers get the colour depth as planes times bits, so the product has to be right as well as
    // each factor.
    EXPECT_EQ(other.getDeviceCaps(kPlanes) * other.getDeviceCaps(kBitsPixel), 16);
    EXPECT_EQ(other.getSystemMetric(kSmCxScreen), 800);
}

TEST_F(SystemFixture, ScreenSaverFlagIsTheServersOwnSaver) {
    system.setScreenSaverActive(false);
    EXPECT_FALSE(system.getScreenSaverActive());
    system.setScreenSaverActive(true);
    EXPECT_TRUE(system.getScreenSaverActive());
    LinuxSystemQueries another;  // a second connection sees the server's setting
    EXPECT_TRUE(another.getScreenSaverActive());
}

TEST(SystemWithoutDisplayTest, XQueriesGiveZero) {
    // Construction must succeed without a server; the missing display shows only in the zero and
    // false answers.
    LinuxSystemQueries system(":4099");
    EXPECT_EQ(system.getSystemMetric(kSmCxScreen), 0);
    EXPECT_EQ(system.getDeviceCaps(kBitsPixel), 0);
    EXPECT_FALSE(system.getScreenSaverActive());
    OsVersionRecord r;
    EXPECT_TRUE(system.getVersion(r)) << "the rest does not need a display";
}

}  // namespace
}  // namespace vexa::x11
