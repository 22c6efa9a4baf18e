/*
 * Checks how SelectMessage changes the current text and what it puts to the text control. A number
 * within the table replaces the text, and one outside it keeps the old text but still puts it
 * again. With colorWithText set, the next enabled colour is put before the text on each call. The
 * last tests cover a put that fails and calls made while there is no form to supply the control.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/TextColor.h"
#include "tests/saver/SaverTestSupport.h"
#include "theme/Messages.h"
#include "theme/SelectMessage.h"

namespace vexa::test {
namespace {

class SelectMessageTest : public SaverRunTest {
protected:
    void SetUp() override {
        frmSaver(ctx);  // the form and its text control, not loaded
        // Neither this text nor the colour below comes from the table, so a test can tell a value
        // that was kept from one that was set.
        ctx.state.currentText = "before";
        ctx.state.currentColor = kCyan;
    }
    fake::FakeTextRenderer& GLText() { return *fake.controls.renderer; }
};

// The text is what must be current after the call: the message for 1 to 31, "before" for the
// numbers outside.
struct SelectCase {
    const char* name;
    std::int16_t n;
    std::string text;
};
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectTest : public SelectMessageTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectTest, PutsTheMessageOrKeepsTheTextOutsideTheTable) {
    const SelectCase& c = GetParam();
    const std::int16_t n = c.n;
    theme::SelectMessage(ctx, n);
    EXPECT_EQ(ctx.state.currentText, c.text);
    // The text is put exactly once, even where it did not change.
    EXPECT_EQ(GLText().putNames(), std::vector<std::string>{"Text"})
        << "no colour without colorWithText";
    EXPECT_EQ(GLText().text, c.text);
    EXPECT_EQ(ctx.state.currentColor, kCyan);
    EXPECT_EQ(n, c.n);
}

INSTANTIATE_TEST_SUITE_P(Indices, SelectTest,
                         ::testing::Values(SelectCase{"Title", 1, "Morvane"},
                                           SelectCase{"TwoLines", 16, "Take Care\rof Them"},
                                           SelectCase{"Last", 31, "Be\rContent"},
                                           SelectCase{"Zero", 0, "before"},
                                           SelectCase{"ThirtyTwo", 32, "before"},
                                           SelectCase{"Negative", -1, "before"}),
                         Named());

TEST_F(SelectMessageTest, SixteenIsSeventeenCharactersOnTwoLines) {
    const std::int16_t n = 16;
    theme::SelectMessage(ctx, n);
    EXPECT_EQ(ctx.state.currentText.size(), 17u);
    // "Take Care" fills places 0 to 8, so the return is at 9, and 9 + 1 + 7 makes the 17.
    EXPECT_EQ(ctx.state.currentText[9], '\r');
}

TEST_F(SelectMessageTest, WithColourChangesPutsTheNextColourBeforeTheText) {
    ctx.settings.colorEnabled = {0, 1, 0, 1, 0, 0, 0, 0};  // Blue and Red
    ctx.state.colorWithText = true;
    // Starts at Blue, so the first change goes to Red and the next wraps round to Blue.
    ctx.state.colorIndex = 1;
    ctx.state.currentColor = kBlue;
    // One number in the table and one on either side of it: the colour moves on for all three.
    for (std::int16_t n : {5, 0, 32}) {
        theme::SelectMessage(ctx, n);
    }
    EXPECT_EQ(GLText().putNames(),
              (std::vector<std::string>{"Color", "Text", "Color", "Text", "Color", "Text"}));
    EXPECT_EQ(ctx.state.currentText, "#2") << "0 and 32 kept the text";
    EXPECT_EQ(ctx.state.currentColor, kRed) << "Red, Blue, Red: the colour changed every time";
    EXPECT_EQ(GLText().color, kRed);
}

TEST_F(SelectMessageTest, FailingPutReachesTheCallerWithTheTextAlreadyChanged) {
    // The state is changed before the put, so a failed put leaves the new text current although
    // the control never took it.
    fake.log.failOn("renderer.putText");
    const std::int16_t n = 4;
    EXPECT_THROW(theme::SelectMessage(ctx, n), Failure);
    EXPECT_EQ(ctx.state.currentText, "Who is\r#1 in\rYour Life?");
}

// The text control is the one the saver form hands over, and it goes with the form's unload.
using SelectMessageWithoutFormTest = SaverRunTest;
// A missing control throws std::logic_error, where a put that fails throws Failure.
TEST_F(SelectMessageWithoutFormTest, IsAClearErrorBeforeTheFormAndAfterItsUnload) {
    const std::int16_t n = 2;
    EXPECT_THROW(theme::SelectMessage(ctx, n), std::logic_error) << "no form made yet";
    KeyAt(5 * kSecond);
    Run();
    // The second half means something only if the run has really unloaded the form.
    ASSERT_FALSE(frmSaver(ctx).loaded());
    EXPECT_THROW(theme::SelectMessage(ctx, n), std::logic_error) << "after the unload";
}

}  // namespace
}  // namespace vexa::test
