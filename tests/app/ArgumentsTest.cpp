// The saver's options that carry a text of their own are taken out of the arguments before the
// modes see them as one command line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "core/Failure.h"
#include "tests/support/Named.h"

namespace vexa {
namespace {

using Source = MessageOptions::Source;

// One row of the table. The args are the words after the program's name, commandLine is what must
// be left of them for the modes, and source and value say where the messages come from. A row that
// expects SettingsFolder expects an empty value too.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> args;
    std::string commandLine;
    Source source;
    std::string value;
};
// GoogleTest finds this by the argument's type and prints the row's name in place of its raw
// bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

ProgramArguments Read(const std::vector<std::string>& args) {
    // The program's name takes index 0, so the first of args lands at index 1, as in main. The
    // pointers borrow from the strings in args, and no null pointer closes the list: the count
    // alone marks its end.
    std::vector<const char*> argv{"vexascr"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ReadArguments(static_cast<int>(argv.size()), argv.data());
}

class ReadArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ReadArgumentsTest, TakesTheMessageOptionsOutOfTheSaversCommandLine) {
    const ArgumentsCase& c = GetParam();
    const ProgramArguments read = Read(c.args);
    EXPECT_EQ(read.commandLine, c.commandLine);
    EXPECT_EQ(static_cast<int>(read.messages.source), static_cast<int>(c.source));
    EXPECT_EQ(read.messages.value, c.value);
}

// An option counts with one dash or two, with its value in the next word or after an equals sign,
// and only when the first word starts the saver. The next word is taken even if it looks like an
// option, so "/S -text --root" gives the text "--root". With "/S --text a -messages f" the later
// option replaces the earlier, leaving File and "f".
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"Nothing", {}, "", Source::SettingsFolder, ""},
        ArgumentsCase{"SaverAlone", {"/S"}, "/S", Source::SettingsFolder, ""},
        ArgumentsCase{"TextWithBlanks",
                      {"/S", "--text", "Gone for lunch"},
                      "/S",
                      Source::Text,
                      "Gone for lunch"},
        ArgumentsCase{
            "TextWithARealLineBreak", {"/s", "--text", "One\nTwo"}, "/s", Source::Text, "One\nTwo"},
        ArgumentsCase{"BesideXScreenSaversOptions",
                      {"/S", "--root", "--text=a b", "--window-id", "0x10"},
                      "/S --root --window-id 0x10",
                      Source::Text,
                      "a b"},
        ArgumentsCase{
            "AValueThatLooksLikeAnOption", {"/S", "-text", "--root"}, "/S", Source::Text, "--root"},
        ArgumentsCase{"AnEmptyText", {"/S", "--text", ""}, "/S", Source::Text, ""},
        ArgumentsCase{
            "MessagesFile", {"/S", "--messages", "/srv/m.txt"}, "/S", Source::File, "/srv/m.txt"},
        ArgumentsCase{"MessagesFileInOneWord",
                      {"/S", "--messages=my file.txt"},
                      "/S",
                      Source::File,
                      "my file.txt"},
        ArgumentsCase{
            "TheLastCounts", {"/S", "--text", "a", "-messages", "f"}, "/S", Source::File, "f"},
        ArgumentsCase{"SaveIsTheSaver", {"/Save", "--text", "x"}, "/Save", Source::Text, "x"},
        ArgumentsCase{"OtherWordsStay",
                      {"/S", "--textual", "-t", "x"},
                      "/S --textual -t x",
                      Source::SettingsFolder,
                      ""},
        ArgumentsCase{"ThePreviewKeepsItsWords",
                      {"/P", "1234", "--text", "x"},
                      "/P 1234 --text x",
                      Source::SettingsFolder,
                      ""},
        ArgumentsCase{
            "TheDialogKeepsItsWords", {"/C", "--text"}, "/C --text", Source::SettingsFolder, ""},
        ArgumentsCase{
            "NotTheFirstWord", {"--text", "x", "/S"}, "--text x /S", Source::SettingsFolder, ""}),
    test::Named());

// A missing value differs from an empty one: "--text" as the last word throws, while "--text"
// followed by "" is accepted in the table above.
TEST(ReadArgumentsTest, AnOptionWithoutItsValueIsRefused) {
    // The message names the option with two dashes even when it was typed with one, as "-messages"
    // shows.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"/S", "--text"}, "--text needs a text"},
        {{"/S", "--root", "-messages"}, "--messages needs a file"},
    };
    for (const auto& [args, why] : cases) {
        try {
            Read(args);
            // Reached only when Read returned without throwing. It records the failure and lets
            // the loop go on to the next case.
            ADD_FAILURE() << why << ": taken";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Argument);
            EXPECT_EQ(std::string(f.what()), why);
        }
    }
}

}  // namespace
}  // namespace vexa
