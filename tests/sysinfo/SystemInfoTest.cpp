/*
 * Checks SystemInfo and Screen against a fake platform: a test sets fields of fake.system, builds
 * the object over a Context and compares what it reads. SystemInfo takes version and processor
 * data when it is built, so tests that change the version build a new one for each check, while
 * memory is asked for at each read. Two tests put a query class of their own into a rebuilt
 * Platform to control what a query returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/Context.h"
#include "core/Numbers.h"
#include "platform/fake/FakePlatform.h"
#include "sysinfo/SystemInfo.h"

namespace vexa {
namespace {

using fake::FakePlatform;

// ctx is built from fake, so fake must stay declared first. gtest makes a new fixture for each
// test, so settings do not carry over.
struct SystemInfoFixture : ::testing::Test {
    FakePlatform fake;
    Context ctx{fake.platform()};
};

TEST_F(SystemInfoFixture, BuildKeepsOnlyItsLowWordOnThe95Family) {
    // The value is 0x040A07CE: 4 and 10 in the two high bytes, 1998 (0x07CE) in the low word.
    // Platform 1 must give 1998, platform 2 all of it, 67766222.
    fake.system.version.buildNumber = (4u << 24) | (10u << 16) | 1998u;
    fake.system.setPlatform(1);
    EXPECT_EQ(SystemInfo(ctx).OSBuild(), 1998);
    fake.system.setPlatform(2);
    EXPECT_EQ(SystemInfo(ctx).OSBuild(),
              static_cast<std::int32_t>((4u << 24) | (10u << 16) | 1998u));
    fake.system.version.buildNumber = 0xFFFFFFFFu;
    EXPECT_EQ(SystemInfo(ctx).OSBuild(), -1) << "the whole value, taken as signed";
}

TEST_F(SystemInfoFixture, FamilyFlagsFollowThePlatformId) {
    struct Case {
        std::uint32_t id;
        bool win95, winNT;
    };
    // Ids 0 and 3 belong to neither family, so both flags must be false; one flag is not simply
    // the opposite of the other.
    for (Case c : {Case{1, true, false}, Case{2, false, true}, Case{0, false, false},
                   Case{3, false, false}}) {
        fake.system.setPlatform(c.id);
        SystemInfo info(ctx);
        EXPECT_EQ(info.IsWin95(), c.win95) << c.id;
        EXPECT_EQ(info.IsWinNT(), c.winNT) << c.id;
        // Flag turns true into -1, not 1.
        EXPECT_EQ(Flag(info.IsWinNT()), c.winNT ? -1 : 0);
    }
}

TEST_F(SystemInfoFixture, VersionAndProcessorAreReadOnceAtCreation) {
    SystemInfo info(ctx);
    // These changes come after info is built and must not show: the values expected below are the
    // ones the fake starts with, and the log holds a single version query after all the reads.
    fake.system.version.majorVersion = 99;
    fake.system.processor.processorType = 1;
    EXPECT_EQ(info.OSMajorVersion(), 6);
    EXPECT_EQ(info.OSMinorVersion(), 1);
    EXPECT_EQ(info.ProcessorType(), 8664);
    EXPECT_EQ(info.ProcessorLevel(), 6);
    EXPECT_EQ(fake.log.count("system.getVersion"), 1u);
}

// A query that scribbles on the record and then reports failure.
class ScribblingQueries : public fake::FakeSystemQueries {
public:
    using FakeSystemQueries::FakeSystemQueries;
    // Platform id 2 would make IsWinNT() true and the 'X' would show in OSExtraInfo(), so any use
    // of the record after the failure is noticed.
    bool getVersion(OsVersionRecord& record) override {
        record.majorVersion = 7;
        record.platformId = 2;
        record.servicePack[0] = 'X';
        return false;
    }
};

TEST(SystemInfoFailureTest, FailedVersionQueryLeavesZeros) {
    FakePlatform fake;
    ScribblingQueries queries(fake.log);
    Platform p = fake.platform();
    // The same platform with only the system queries exchanged. The list is positional, so its
    // order must match Platform's.
    Platform scribbling{p.clock,    p.random,      p.events,  p.windows, p.cursor,     p.hosts,
                        p.registry, p.screenSaver, p.screen,  p.shell,   p.messageBox, queries,
                        p.controls, p.store,       p.process, p.files};
    Context ctx(scribbling);
    SystemInfo info(ctx);
    EXPECT_EQ(info.OSMajorVersion(), 0);
    EXPECT_EQ(info.OSBuild(), 0);
    EXPECT_FALSE(info.IsWin95());
    EXPECT_FALSE(info.IsWinNT());
    EXPECT_EQ(info.OSExtraInfo(), "");
}

TEST(StripAtNullTest, CutsAtTheFirstNull) {
    using namespace std::string_literals;
    // The s suffix keeps the nulls inside the literal; a plain char pointer would already end at
    // the first one and leave nothing to cut.
    EXPECT_EQ(SystemInfo::StripAtNull("Service Pack 3\0\0\0"s), "Service Pack 3");
    EXPECT_EQ(SystemInfo::StripAtNull("\0abc"s), "");
    EXPECT_EQ(SystemInfo::StripAtNull("a\0b\0"s), "a");
    EXPECT_EQ(SystemInfo::StripAtNull(std::string(128, 'x')), std::string(128, 'x'));
    EXPECT_EQ(SystemInfo::StripAtNull(""), "");
}

TEST_F(SystemInfoFixture, ExtraInfoIsTheServicePackTextUpToItsNull) {
    const std::string text = "-18-amd64";
    // The copy writes no null of its own, so the text ends at the one already in the array.
    std::copy(text.begin(), text.end(), fake.system.version.servicePack.begin());
    EXPECT_EQ(SystemInfo(ctx).OSExtraInfo(), text);
    // Now the array holds no null at all: all 128 characters are the text, and reading must stop
    // at the array's end.
    fake.system.version.servicePack.fill('y');
    EXPECT_EQ(SystemInfo(ctx).OSExtraInfo(), std::string(128, 'y'));
}

TEST_F(SystemInfoFixture, NamesUseTheReportedSizes) {
    fake.system.userName = "alice";
    // Six is the five letters of "alice" and the null. The same size with the six letters of
    // "tester" leaves room for only "teste".
    fake.system.userNameSize = 6;
    EXPECT_EQ(SystemInfo(ctx).UserName(), "alice");
    fake.system.userName = "tester";
    fake.system.userNameSize = 6;
    EXPECT_EQ(SystemInfo(ctx).UserName(), "teste") << "the size counts the null";
    fake.system.userNameOk = false;
    EXPECT_EQ(SystemInfo(ctx).UserName(), "");

    EXPECT_EQ(SystemInfo(ctx).ComputerName(), "TESTBOX");
    // A name of 16 gives empty text rather than a shortened one; 15 is the longest that comes
    // through.
    fake.system.computerName = std::string(16, 'N');
    EXPECT_EQ(SystemInfo(ctx).ComputerName(), "") << "16 characters do not fit the buffer";
    fake.system.computerName = std::string(15, 'N');
    EXPECT_EQ(SystemInfo(ctx).ComputerName(), std::string(15, 'N'));
    fake.system.computerNameOk = false;
    EXPECT_EQ(SystemInfo(ctx).ComputerName(), "");
}

TEST_F(SystemInfoFixture, LongDirectoryIsReadWithASecondCall) {
    struct Case {
        std::size_t length;
        std::vector<int> calls;
    };
    // The first call offers 260, null included. A path of 259 fits; one of 260 needs 261 and one
    // of 300 needs 301, so a second call follows with exactly that size.
    for (Case c : {Case{259, {260}}, Case{260, {260, 261}}, Case{300, {260, 301}}}) {
        fake.system.windowsDirectory = "/" + std::string(c.length - 1, 'w');
        fake.system.systemDirectory = "/" + std::string(c.length - 1, 's');
        fake.system.directoryCalls.clear();
        EXPECT_EQ(SystemInfo(ctx).WindowsDirectory(), fake.system.windowsDirectory) << c.length;
        // Compared before SystemDirectory() is read, so the list can hold only the calls made for
        // the Windows directory.
        EXPECT_EQ(fake.system.directoryCalls, c.calls) << c.length;
        EXPECT_EQ(SystemInfo(ctx).SystemDirectory(), fake.system.systemDirectory) << c.length;
    }
    fake.system.windowsDirectory = "";
    EXPECT_EQ(SystemInfo(ctx).WindowsDirectory(), "");
}

// A folder that keeps growing: every call reports a size one larger than the buffer it got.
class GrowingFolderQueries : public fake::FakeSystemQueries {
public:
    using FakeSystemQueries::FakeSystemQueries;
    std::uint32_t getWindowsDirectory(std::string&, std::uint32_t capacity) override {
        // Asked with 260 it says 261, asked with 261 it says 262: no buffer is ever large enough.
        return capacity + 1;
    }
};

TEST(SystemInfoFolderTest, FolderStillTooLargeAfterTheSecondCallGivesEmptyText) {
    FakePlatform fake;
    GrowingFolderQueries queries(fake.log);
    Platform p = fake.platform();
    Platform growing{p.clock,    p.random,      p.events,  p.windows, p.cursor,     p.hosts,
                     p.registry, p.screenSaver, p.screen,  p.shell,   p.messageBox, queries,
                     p.controls, p.store,       p.process, p.files};
    Context ctx(growing);
    // Only the empty result is checked; a reader that retried until the folder fits would never
    // return here.
    EXPECT_EQ(SystemInfo(ctx).WindowsDirectory(), "");
}

TEST_F(SystemInfoFixture, MemoryIsAskedAtEveryRead) {
    SystemInfo info(ctx);
    fake.system.setTotalPhysical(-1);
    EXPECT_EQ(info.TotalPhysical(), -1);
    fake.system.setTotalPhysical(64LL * 1024 * 1024 * 1024);
    EXPECT_EQ(info.TotalPhysical(), 64LL * 1024 * 1024 * 1024) << "beyond 32 bits";
    fake.system.memory.memoryLoad = 77;
    EXPECT_EQ(info.MemoryLoad(), 77);
    // Two reads of TotalPhysical() and one of MemoryLoad() make three queries, so nothing is kept
    // between reads.
    EXPECT_EQ(fake.log.count("system.getMemory"), 3u);
}

TEST_F(SystemInfoFixture, FlagsAndMetrics) {
    fake.system.metrics[kSmSlowMachine] = 1;
    EXPECT_TRUE(SystemInfo(ctx).SlowMachine());
    fake.system.screenSaverActive = false;
    EXPECT_FALSE(SystemInfo(ctx).ScreenSaverActive());
    SystemInfo(ctx).setScreenSaverActive(true);
    // The setter has to reach the platform itself: the object it was called on is a temporary and
    // is gone by now.
    EXPECT_TRUE(fake.system.screenSaverActive);

    fake.system.metrics[kSmCxScreen] = 1280;
    fake.system.metrics[kSmCyScreen] = 1024;
    fake.system.metrics[kSmCxFullScreen] = 1280;
    fake.system.metrics[kSmCyFullScreen] = 994;
    Screen screen(ctx);
    EXPECT_EQ(screen.ScreenX(), 1280);
    EXPECT_EQ(screen.ScreenY(), 1024);
    EXPECT_EQ(screen.FullScreenX(), 1280);
    EXPECT_EQ(screen.FullScreenY(), 994);
}

TEST_F(SystemInfoFixture, ColorBitsArePlanesTimesBitsPerPixel) {
    struct Case {
        int planes, bits, expected;
    };
    // Four planes of one bit give 4, the case that tells a product from the bits alone.
    for (Case c : {Case{1, 32, 32}, Case{4, 1, 4}, Case{1, 24, 24}, Case{1, 16, 16}}) {
        fake.system.deviceCaps[kPlanes] = c.planes;
        fake.system.deviceCaps[kBitsPixel] = c.bits;
        EXPECT_EQ(Screen(ctx).ColorBits(), c.expected) << c.planes << "x" << c.bits;
    }
}

}  // namespace
}  // namespace vexa
