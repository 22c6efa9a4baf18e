// One table of puts, run against the real text control on Xvfb and against the fake: both take
// and refuse the same values, refuse with the same failure, and keep their value when they do.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "core/Failure.h"
#include "platform/fake/FakePlatform.h"
#include "tests/controls/renderer/RendererFixture.h"

namespace vexa::gltext::test {
namespace {

// Runs a table of named puts in order on one control through the TextRenderer interface, and
// compares the text of the failure each one throws, if it throws, with the text the table expects.
// The table is built afresh for each side, so the real control and the fake meet the same rows in
// the same order. Nothing is reset between rows: what one row puts is the state the next one
// starts from. The last test leaves the table aside and checks the nearest Depth given when a
// control is created.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Works on whole pieces, so a character of several bytes can be repeated, which std::string(n, ch)
// cannot do: the two-byte letter taken 1000 times is 2000 bytes but 1000 characters. Zero or fewer
// times gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The put takes the interface, not a concrete class, so one callable serves both sides. The
// refusal is compared whole with what(), so a change of wording in either side's message fails its
// row.
struct RuleCase {
    const char* name;
    std::function<void(TextRenderer&)> put;
    std::string refusal;  // the failure's text; empty when the value is taken
};

// Places at the edge of Qt's range, in twips at the screen's density.
float EdgeTwips(double pixels) { return static_cast<float>(pixels * TwipsPerPixel()); }

// Rows sit in pairs around a limit where there is one. Text is counted in UTF-16 units, not bytes:
// 500 emoji are 2000 bytes and 1000 units, which is taken, while 501 make 1002 and are refused. A
// leading byte-order mark does not count towards the 1000. A Width of -0.5 is refused although it
// is less than a twip below zero, and -3e38 is still a finite float, so Top reports the range and
// not the number.
std::vector<RuleCase> Cases() {
    // The lambdas that use this copy it with [=], because they run after Cases has returned and
    // the local is gone.
    const std::string emoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
    return {
        {"Depth NaN", [](TextRenderer& c) { c.putDepth(kNaN); }, "Depth must be a finite number"},
        {"Depth far", [](TextRenderer& c) { c.putDepth(-1e300); }, ""},
        {"AngleX infinite", [](TextRenderer& c) { c.putAngleX(kInf); },
         "AngleX must be a finite number"},
        {"AngleY minus infinite", [](TextRenderer& c) { c.putAngleY(-kInf); },
         "AngleY must be a finite number"},
        {"AngleZ unwrapped", [](TextRenderer& c) { c.putAngleZ(1e6); }, ""},
        {"Height negative", [](TextRenderer& c) { c.putHeight(-1); }, "Height cannot be negative"},
        {"Height zero", [](TextRenderer& c) { c.putHeight(0); }, ""},
        {"Width just negative", [](TextRenderer& c) { c.putWidth(-0.5f); },
         "Width cannot be negative"},
        {"Width NaN", [](TextRenderer& c) { c.putWidth(float(kNaN)); },
         "Width must be a finite number"},
        {"Left negative", [](TextRenderer& c) { c.putLeft(-150); }, ""},
        {"Left at the edge", [](TextRenderer& c) { c.putLeft(EdgeTwips(16777200)); }, ""},
        {"Left past the edge", [](TextRenderer& c) { c.putLeft(EdgeTwips(16777216)); },
         "Left is out of range"},
        {"Top far negative", [](TextRenderer& c) { c.putTop(-3e38f); }, "Top is out of range"},
        {"Top infinite", [](TextRenderer& c) { c.putTop(float(kInf)); },
         "Top must be a finite number"},
        {"Text of 1000", [](TextRenderer& c) { c.putText(std::string(1000, 'W')); }, ""},
        {"Text of 1001", [](TextRenderer& c) { c.putText(std::string(1001, 'W')); },
         "Text is longer than 1000 characters"},
        {"Text of 1000 two-byte letters",
         [](TextRenderer& c) { c.putText(Repeat("\xC3\xA9", 1000)); }, ""},
        {"Text of 500 pairs", [=](TextRenderer& c) { c.putText(Repeat(emoji, 500)); }, ""},
        {"Text of 501 pairs", [=](TextRenderer& c) { c.putText(Repeat(emoji, 501)); },
         "Text is longer than 1000 characters"},
        {"Text of 1000 after a byte-order mark",
         [](TextRenderer& c) { c.putText("\xEF\xBB\xBF" + std::string(1000, 'W')); }, ""},
        {"Text of 1001 bad bytes", [](TextRenderer& c) { c.putText(std::string(1001, '\xFF')); },
         "Text is longer than 1000 characters"},
        {"Measure 1000", [](TextRenderer& c) { (void)c.meshPoints(std::string(1000, 'W')); }, ""},
        {"Measure 1001", [](TextRenderer& c) { (void)c.meshPoints(std::string(1001, 'W')); },
         "Text is longer than 1000 characters"},
        {"ZOrder front", [](TextRenderer& c) { c.ZOrder(0); }, ""},
        {"ZOrder back", [](TextRenderer& c) { c.ZOrder(1); }, ""},
        {"ZOrder 2", [](TextRenderer& c) { c.ZOrder(2); }, "ZOrder takes 0 (front) or 1 (back)"},
        {"ZOrder -1", [](TextRenderer& c) { c.ZOrder(-1); }, "ZOrder takes 0 (front) or 1 (back)"},
        {"Color any word", [](TextRenderer& c) { c.putColor(-1); }, ""},
        {"BackColor any word", [](TextRenderer& c) { c.putBackColor(0x7FFFFFFF); }, ""},
    };
}

// Every property the control gives back, to see that a refusal changed none.
std::string State(TextRenderer& c) {
    std::ostringstream s;
    // 17 significant digits tell any two different doubles apart; with the stream's default of 6,
    // a small change to a Depth or an angle could print the same and go unseen.
    s.precision(17);
    s << c.getDepth() << ' ' << c.getAngleX() << ' ' << c.getAngleY() << ' ' << c.getAngleZ() << ' '
      << c.getColor() << ' ' << c.getBackColor() << ' ' << c.getSetupFlag() << ' ' << c.getHeight()
      << ' ' << c.getWidth() << ' ' << c.getLeft() << ' ' << c.getTop() << ' ' << c.getVisible()
      << ' ' << c.getText();
    return s.str();
}

void RunCases(TextRenderer& control, const char* side) {
    for (const RuleCase& c : Cases()) {
        // Taken anew for each row, since the rows before it may have changed the control. Left
        // past the edge, for example, must leave the value that Left at the edge has just put.
        const std::string before = State(control);
        std::string refusal;
        try {
            c.put(control);
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Argument) << c.name << " (" << side << ")";
            refusal = f.what();
            // Compared only after a refusal, as a put that is taken is free to change the state.
            EXPECT_EQ(State(control), before) << c.name << " (" << side << ")";
        }
        // Stands outside the try so that it judges both outcomes: an expected refusal that never
        // came leaves the string empty and fails here, as does a refusal of a value the table says
        // is taken.
        EXPECT_EQ(refusal, c.refusal) << c.name << " (" << side << ")";
    }
}

class ControlRules : public RendererFixture {};

TEST_F(ControlRules, TheRealControlTakesAndRefusesAsTheTableSays) {
    control = makeControl(*host, area);
    RunCases(*control, "real");
}

TEST_F(ControlRules, TheFakeTakesAndRefusesAsTheTableSays) {
    fake::FakePlatform fake;
    // The edge rows turn pixels into twips at the real screen's density, so the fake needs the
    // same density for its limit to fall at the same pixel.
    fake.display.twipsPerPixel = static_cast<float>(TwipsPerPixel());
    auto faked = fake.controls.createTextRenderer(RendererKind::Saver,
                                                  ProgramNearestDepth(RendererKind::Saver), 0, {});
    RunCases(*faked, "fake");
    // A refused put reaches nothing: the log holds only the puts taken.
    EXPECT_EQ(fake.log.count("renderer.putText"), 4u);
}

// What the control is made for: a nearest Depth that is a number, however far or near.
TEST_F(ControlRules, TheRealControlAndTheFakeAreMadeForTheSameNearestDepths) {
    fake::FakePlatform fake;
    const auto parent = static_cast<WindowId>(host->winId());
    struct Case {
        double nearest;
        bool taken;
    };
    // Only NaN and the infinities are refused; 1e300 either way is finite and so is taken.
    for (const Case c : {Case{1.3, true}, Case{-1e300, true}, Case{1e300, true}, Case{kNaN, false},
                         Case{kInf, false}, Case{-kInf, false}}) {
        SCOPED_TRACE(c.nearest);
        for (const char* side : {"real", "fake"}) {
            std::string refusal;
            try {
                if (side[0] == 'r') {
                    // Construction alone is tested: the control is destroyed at the end of this
                    // block, with no text put and no size given.
                    GLTextRenderer made(RendererKind::Saver, c.nearest, parent);
                } else {
                    fake.controls.createTextRenderer(RendererKind::Saver, c.nearest, parent, {});
                }
            } catch (const Failure& f) {
                EXPECT_EQ(f.kind(), FailureKind::Argument) << side;
                refusal = f.what();
            }
            EXPECT_EQ(refusal, c.taken ? "" : "the nearest Depth must be a finite number") << side;
        }
    }
}

}  // namespace
}  // namespace vexa::gltext::test
