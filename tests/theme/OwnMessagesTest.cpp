// What a saver run makes of the user's messages when they cannot all be shown: one line that
// says what was left out or why the theme is shown, and a run that goes on, with the theme where
// nothing of theirs is left.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/saver/SaverTestSupport.h"
#include "theme/Messages.h"
#include "theme/OwnMessages.h"

namespace vexa::test {
namespace {

using Status = FileContents::Status;

// The file a run reads when no option names another; the test of a run without a file checks that
// this one path is read, once.
const std::string kFile = "/home/tester/.config/vexascr/messages.txt";
// Ends the line when no message of the user's is left to show. A run that skips some messages and
// shows the others says its line without this ending.
const std::string kInstead = "; the theme is shown instead";

// Collects in told what the run says, so that a test can compare the whole list: a second line
// fails it just as a missing one does.
class OwnMessagesTest : public SaverRunTest {
protected:
    void SetUp() override {
        Advanced("Speed", "6");  // 100 ms frames
        Advanced("Reduce", "0");
        ctx.tell = [this](const std::string& line) { told.push_back(line); };
    }

public:
    // Public, like FileOption, because the arrange functions of the cases call it on the test from
    // outside the class.
    void Text(const std::string& text) {
        ctx.messageOptions = {MessageOptions::Source::Text, text};
    }
    void FileOption(const std::string& path) {
        ctx.messageOptions = {MessageOptions::Source::File, path};
    }
    std::vector<std::string> told;
};

// Messages of one line each, parted by blank lines: Paragraphs(2) is "m0\n\nm1\n\n", which holds
// two messages.
std::string Paragraphs(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "m" + std::to_string(i) + "\n\n";
    return out;
}

// One bad input: arrange puts it in the fake's files or in the run's options, before the run
// starts.
struct BadCase {
    const char* name;
    std::function<void(fake::FakePlatform&, OwnMessagesTest&)> arrange;
    std::string line;  // the one line the run says
};
// GoogleTest finds this by the argument's namespace and prints the case's name where it would
// otherwise print the object's bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInputTest : public OwnMessagesTest, public ::testing::WithParamInterface<BadCase> {};

// Each case must end the same way whatever is wrong with the input: one line said, the theme's own
// message count in the state, and a run that goes on until the key and then unloads.
TEST_P(BadInputTest, SaysWhyInOneLineAndRunsTheTheme) {
    const BadCase& c = GetParam();
    c.arrange(fake, *this);
    KeyAt(35 * kSecond);
    Run();
    EXPECT_EQ(told, std::vector<std::string>{c.line});
    EXPECT_FALSE(theme::ShowsOwnMessages(ctx));
    EXPECT_EQ(ctx.state.messageCount, theme::kMessageCount);
    // The run went on as the theme's: its first message, then its second.
    EXPECT_EQ(Puts<std::string>("Text"),
              (std::vector<std::string>{theme::MessageText(1), theme::MessageText(2)}));
    // At 100 ms a frame, 35 seconds make about 350 frames, so more than 300 shows that the run did
    // not stop early.
    EXPECT_GT(Frames(), 300u);
    EXPECT_TRUE(Unloaded());
}

using Test = OwnMessagesTest;
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(
        BadCase{"NotUtf8", [](auto& f, Test&) { f.files.put(kFile, "Caf\xE9\n"); },
                kFile + ": line 1 is not UTF-8 text" + kInstead},
        BadCase{"FourLines", [](auto& f, Test&) { f.files.put(kFile, "One\nTwo\nThree\nFour"); },
                kFile + ": the message at line 1 has 4 lines; a message has at most 3" + kInstead},
        BadCase{"ALineLongerThanTheControlTakes",
                [](auto& f, Test&) { f.files.put(kFile, "\n" + std::string(1001, 'W')); },
                kFile + ": line 2 has 1001 characters; the text control takes 1000" + kInstead},
        BadCase{"MoreThanAThousandMessages",
                [](auto& f, Test&) { f.files.put(kFile, Paragraphs(1001)); },
                kFile + ": it holds 1001 messages, more than the 1000 the saver takes" + kInstead},
        BadCase{"Megabytes", [](auto& f, Test&) { f.files.put(kFile, std::string(3 << 20, 'a')); },
                kFile + " is larger than 256 KiB, more than a file of messages can be" + kInstead},
        BadCase{"AFifo",
                [](auto& f, Test&) { f.files.putOther(kFile, Status::NotAFile, "a FIFO"); },
                kFile + " is a FIFO, not a file of messages" + kInstead},
        BadCase{"AFolder",
                [](auto& f, Test&) { f.files.putOther(kFile, Status::NotAFile, "a folder"); },
                kFile + " is a folder, not a file of messages" + kInstead},
        BadCase{"Unreadable",
                [](auto& f, Test&) {
                    // The words given here come back in brackets in the line that the run says.
                    f.files.putOther(kFile, Status::Unreadable, "Permission denied");
                },
                kFile + " cannot be read (Permission denied)" + kInstead},
        BadCase{
            "AnUnknownField", [](auto& f, Test&) { f.files.put(kFile, "At %Q"); },
            kFile + ": line 1: \"%Q\" is not a time field (%% gives a percent sign)" + kInstead},
        // The fake counts 50 points a letter: 81 letters make 4050.
        BadCase{"AMeshTooLarge", [](auto& f, Test&) { f.files.put(kFile, std::string(81, 'g')); },
                kFile + ": the message at line 1 makes a mesh of 4050 points; the saver builds " +
                    "4000 at the most between two pictures" + kInstead},
        BadCase{"NothingButBlanks", [](auto& f, Test&) { f.files.put(kFile, " \n\n\t\n"); },
                kFile + " holds no message" + kInstead},
        BadCase{"EveryMessageSkipped",
                [](auto& f, Test&) { f.files.put(kFile, "100% sure\n\nA\nB\nC\nD"); },
                kFile + ": none of its 2 messages can be shown (the first: line 1: \"% \" is " +
                    "not a time field (%% gives a percent sign))" + kInstead},
        BadCase{"ANamedFileMissing", [](auto&, Test& test) { test.FileOption("/nowhere/m.txt"); },
                "/nowhere/m.txt: no such file" + kInstead},
        BadCase{"TextOfFourLines", [](auto&, Test& test) { test.Text("a\\nb\\nc\\nd"); },
                "--text: the message at line 1 has 4 lines; a message has at most 3" + kInstead}),
    Named());

TEST_F(OwnMessagesTest, WithoutAFileNothingChangesAndNothingIsSaid) {
    KeyAt(35 * kSecond);
    Run();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(fake.files.reads, std::vector<std::string>{kFile});
    // The theme's texts are shown without measuring a mesh or asking for the local time; both
    // belong to the user's own messages.
    EXPECT_EQ(fake.log.count("renderer.meshPoints"), 0u);
    EXPECT_EQ(fake.log.count("clock.localTime"), 0u);
    EXPECT_EQ(Puts<std::string>("Text"),
              (std::vector<std::string>{theme::MessageText(1), theme::MessageText(2)}));
}

// A script's empty variable passed as --text or --messages: the file, as without it.
TEST_F(OwnMessagesTest, AnEmptyOptionLeavesTheFile) {
    // Two ways to be empty: a text of nothing but blanks and a written-out \n, and a path of no
    // characters.
    for (const MessageOptions& empty : {MessageOptions{MessageOptions::Source::Text, " \\n "},
                                        MessageOptions{MessageOptions::Source::File, ""}}) {
        // A platform and a context for each option, so that the list of reads starts empty and
        // must hold the one path. The list told is shared, and the check after the loop covers
        // both runs.
        fake::FakePlatform other;
        Context run{other.platform()};
        run.messageOptions = empty;
        run.tell = [this](const std::string& line) { told.push_back(line); };
        other.files.put(kFile, "From the file");
        // The form comes before the loading because it brings the text control, which is what
        // measures a message's mesh.
        frmSaver(run);
        theme::LoadMessages(run);
        EXPECT_EQ(other.files.reads, std::vector<std::string>{kFile});
        // Ends the test unless there is exactly one message, as the next line reads the first.
        ASSERT_EQ(run.ownMessages.list.size(), 1u);
        EXPECT_EQ(run.ownMessages.list[0].text, "From the file");
    }
    EXPECT_TRUE(told.empty());
}

TEST_F(OwnMessagesTest, SkippedMessagesAreNamedAndTheOthersShown) {
    fake.files.put(kFile,
                   "First\n\nOne\nTwo\nThree\nFour\n\n" + std::string(90, 'o') + "\n\nLast %H");
    KeyAt(100);
    Run();
    EXPECT_EQ(told, std::vector<std::string>{
                        kFile + ": skipped 2 of 4 messages (the first: the message at line 3 has " +
                        "4 lines; a message has at most 3)"});
    ASSERT_EQ(ctx.ownMessages.list.size(), 2u);
    EXPECT_EQ(ctx.ownMessages.list[0].text, "First");
    // The list keeps the time field as it was written, not the hour it stands for.
    EXPECT_EQ(ctx.ownMessages.list[1].text, "Last %H");
    // The line number is the one in the file, with skipped messages and blank lines counted.
    EXPECT_EQ(ctx.ownMessages.list[1].line, 10);
    // The state counts the messages that are left, not the four in the file or the theme's 31.
    EXPECT_EQ(ctx.state.messageCount, 2);
}

// The mesh is measured with the time at its widest: "Wednesday" for %A, on a Monday too.
TEST_F(OwnMessagesTest, TheMeshIsMeasuredWithTheTimeAtItsWidest) {
    fake.files.put(kFile, "%A");
    frmSaver(ctx);  // its text control, to be told what "Wednesday" measures
    // Just this word goes over the limit, by one point. At the fake's 50 points a letter "Monday"
    // would make 300, so the message is refused only if the longest day name is the one measured.
    fake.controls.renderer->meshPointsOf["Wednesday"] = theme::kMaxMessageMeshPoints + 1;
    KeyAt(100);
    Run();
    EXPECT_EQ(told, std::vector<std::string>{kFile + ": the message at line 1 makes a mesh of " +
                                             "4001 points; the saver builds 4000 at the most " +
                                             "between two pictures" + kInstead});
    // The key comes early in this run, so the theme gets no further than its first message.
    EXPECT_EQ(Puts<std::string>("Text"), std::vector<std::string>{theme::MessageText(1)});
}

}  // namespace
}  // namespace vexa::test
