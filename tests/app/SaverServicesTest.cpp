/*
 * Checks how ReadRegistryString turns a registry value into text and that SetSaverRunning hands
 * its state on. Each test stores a value in the fake registry, reads it back through a context and
 * compares the text. Several then count the open keys, since a key left open would not show in the
 * text. Values that are missing, too long or under an unknown root give empty text, while a
 * failing query throws.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "context/Context.h"
#include "core/Failure.h"
#include "platform/fake/FakePlatform.h"
#include "saver/SaverServices.h"

namespace vexa {
namespace {

using fake::FakePlatform;

const std::string kDesktop = "Control Panel\\Desktop";
const std::string kName = "ScreenSaveUsePassword";

struct RegistryFixture : ::testing::Test {
    FakePlatform fake;
    // Holds the platform of the fake above, so that member has to be declared first.
    Context ctx{fake.platform()};
    std::string read(std::uint32_t root = kHkeyCurrentUser) {
        return ReadRegistryString(ctx, root, kDesktop, kName);
    }
};

struct DwordCase {
    std::uint32_t value;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const DwordCase& c) { return out << c.value; }

class DwordTest : public ::testing::TestWithParam<DwordCase> {};

// The number is padded to three digits and then cut to three characters: 42 gives "042" and 1234
// gives "123", so different numbers can read the same.
TEST_P(DwordTest, ReadsTheFirstThreeCharactersOfTheZeroPaddedNumber) {
    FakePlatform fake;
    Context ctx(fake.platform());
    fake.registry.setDword(kHkeyCurrentUser, kDesktop, kName, GetParam().value);
    EXPECT_EQ(ReadRegistryString(ctx, kHkeyCurrentUser, kDesktop, kName), GetParam().text);
    EXPECT_EQ(fake.registry.openKeys(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, DwordTest,
                         ::testing::Values(DwordCase{1, "001"}, DwordCase{0, "000"},
                                           DwordCase{1234, "123"}, DwordCase{42, "042"},
                                           DwordCase{0xFFFFFFFFu, "429"},
                                           // above 2^24 single precision rounds: 16777217 -> ...216
                                           DwordCase{16777217, "167"}));

// Blanks inside and in front of the text are kept; the null stored after it is the one thing taken
// off.
TEST_F(RegistryFixture, StringValueLosesOnlyItsTerminatingNull) {
    fake.registry.setString(kHkeyCurrentUser, kDesktop, kName, "1");
    EXPECT_EQ(read(), "1");
    fake.registry.setString(kHkeyCurrentUser, kDesktop, kName, "");
    EXPECT_EQ(read(), "");
    fake.registry.setString(kHkeyCurrentUser, kDesktop, kName, " 2 x");
    EXPECT_EQ(read(), " 2 x");
}

TEST_F(RegistryFixture, MissingValueOrKeyGivesEmptyText) {
    EXPECT_EQ(read(), "") << "no key at all";
    fake.registry.setString(kHkeyCurrentUser, kDesktop, "Other", "1");
    EXPECT_EQ(read(), "") << "the key without the value";
    fake.registry.setString(kHkeyCurrentUser + 1, kDesktop, kName, "1");
    EXPECT_EQ(read(), "") << "the value under another root";
    EXPECT_EQ(fake.registry.openKeys(), 0u);
}

// The value is stored under each refused root as well, so empty text comes from the refusal and
// not from a missing value. The log shows that no key was even opened. The roots 0x80000000 and
// 0x80000006 are the two ends of the accepted range.
TEST_F(RegistryFixture, OnlyPredefinedRootsAreOpened) {
    for (std::uint32_t root : {0u, 0x7FFFFFFFu, 0x80000007u, 0xFFFFFFFFu}) {
        fake.registry.setString(root, kDesktop, kName, "1");
        fake.log.clear();
        EXPECT_EQ(read(root), "") << std::hex << root;
        EXPECT_EQ(fake.log.count("registry.openKey"), 0u);
    }
    for (std::uint32_t root : {0x80000000u, 0x80000006u}) {
        fake.registry.setString(root, kDesktop, kName, "1");
        EXPECT_EQ(read(root), "1") << std::hex << root;
    }
}

// The null counts towards the limit of 255 bytes: 254 characters just fit, and 255 need 256 bytes.
TEST_F(RegistryFixture, ValueOverTheBufferGivesEmptyText) {
    fake.registry.setString(kHkeyCurrentUser, kDesktop, kName, std::string(254, 'x'));
    EXPECT_EQ(read(), std::string(254, 'x')) << "255 bytes with the null fit";
    fake.registry.setString(kHkeyCurrentUser, kDesktop, kName, std::string(255, 'x'));
    EXPECT_EQ(read(), "");
    EXPECT_EQ(fake.registry.openKeys(), 0u);
}

// With no bytes there is no last one to take off, so both types must give empty text instead of a
// length below zero.
TEST_F(RegistryFixture, ValueOfSizeZeroGivesEmptyText) {
    fake.registry.setRaw(kHkeyCurrentUser, kDesktop, kName, kRegString, {});
    EXPECT_EQ(read(), "");
    fake.registry.setRaw(kHkeyCurrentUser, kDesktop, kName, kRegDword, {});
    EXPECT_EQ(read(), "");
}

// The last byte goes whatever it is: "abc" is stored without a null and still loses its "c".
TEST_F(RegistryFixture, OtherTypesGiveTheirBytesLessTheLast) {
    fake.registry.setRaw(kHkeyCurrentUser, kDesktop, kName, 3, {'a', 'b', 'c'});
    EXPECT_EQ(read(), "ab");
}

TEST_F(RegistryFixture, KeyIsClosedEvenWhenTheQueryFails) {
    fake.registry.setString(kHkeyCurrentUser, kDesktop, kName, "1");
    // Makes the first query fail while the key is open. The later read succeeds, which shows that
    // the failure left nothing behind.
    fake.log.failOn("registry.queryValue", 1);
    EXPECT_THROW(read(), Failure);
    EXPECT_EQ(fake.registry.openKeys(), 0u);
    EXPECT_EQ(read(), "1");
    EXPECT_EQ(fake.registry.openKeys(), 0u);
}

// Both states are sent in turn, so a call that ignored its argument would be found out.
TEST(SetSaverRunningTest, PassesTheStateOn) {
    FakePlatform fake;
    Context ctx(fake.platform());
    SetSaverRunning(ctx, true);
    SetSaverRunning(ctx, false);
    EXPECT_EQ(fake.screenSaver.runningHistory, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace vexa
