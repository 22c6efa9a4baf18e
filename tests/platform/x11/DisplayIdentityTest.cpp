// The saver's lock is one per X server, whichever way its display was spelt.
#include <gtest/gtest.h>

#include <string>

#include "platform/x11/DisplayIdentity.h"
#include "tests/support/TestEnv.h"

namespace vexa::x11 {
namespace {

TEST(DisplayIdentityTest, EverySpellingOfAServerIsOneIdentity) {
    struct Case {
        const char* display;
        const char* identity;
    };
    for (const Case& c :
         {Case{":0", "x11-:0"}, Case{":0.1", "x11-:0"}, Case{"unix:0", "x11-:0"},
          Case{":12", "x11-:12"}, Case{"localhost:10.0", "x11-localhost:10"},
          Case{"localhost:10", "x11-localhost:10"}, Case{"not a display", "x11-not a display"}}) {
        EXPECT_EQ(DisplayIdentity(c.display), c.identity) << '"' << c.display << '"';
    }
    // No name is $DISPLAY, as for every X client.
    test::ScopedEnv display("DISPLAY", ":5.0");
    EXPECT_EQ(DisplayIdentity(""), "x11-:5");
}

}  // namespace
}  // namespace vexa::x11
