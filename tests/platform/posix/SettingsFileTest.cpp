// The settings file across saves: a save changes the line of the entry it writes, or adds one,
// and keeps every other byte; the file reads as it always has.
#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/posix/IniSettingsStore.h"
#include "tests/support/Named.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace vexa::posix {
namespace {

namespace fs = std::filesystem;
using test::ReadWholeFile;
using test::TempFolder;
using test::WriteWholeFile;

constexpr const char* kApp = "Morvane Vexa SS";
constexpr const char* kGeneral = "Settings - General";
constexpr const char* kAdvanced = "Settings - Advanced";

// Every entry of a file as QSettings reads the whole of it, each value as the store gives it.
std::map<std::string, std::string> EveryEntry(const std::string& path) {
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    std::map<std::string, std::string> entries;
    for (const QString& key : settings.allKeys()) {
        const QVariant v = settings.value(key);
        entries[key.toStdString()] = v.typeId() == QMetaType::QStringList
                                         ? v.toStringList().join(", ").toStdString()
                                         : v.toString().toStdString();
    }
    return entries;
}

struct FileFixture : ::testing::Test {
    TempFolder folder;
    IniSettingsStore store{folder.path().string()};
    std::string file() const { return store.filePath(kApp); }
    void write(const std::string& text) const { WriteWholeFile(file(), text); }
    std::string text() const { return ReadWholeFile(file()); }
};

// A file kept by hand: comments of both kinds, blank lines, blanks around names and values, a
// comment after a value, names typed with blanks. Each save changes its one line and nothing else.
TEST_F(FileFixture, AHandWrittenFileChangesInExactlyTheSavedLine) {
    const std::string original = "; Vexa settings, kept by hand\n"
                                 "# last changed for the night shift\n"
                                 "\n"
                                 "[Settings - General]\n"
                                 "Text TotSec = 30     ; half a minute\n"
                                 "Text Sec=30\n"
                                 "  Blue   =   1\n"
                                 "Green=1\n"
                                 "\n"
                                 "   White = 0\n"
                                 "\n"
                                 "[Settings - Advanced]\n"
                                 "Speed\t=\t9\n"
                                 "3D Effect=7\n";
    write(original);
    store.save(kApp, kGeneral, "Blue", "0");
    std::string expected = original;
    expected.replace(expected.find("  Blue   =   1"), 14, "  Blue   =   0");
    EXPECT_EQ(text(), expected);

    store.save(kApp, kAdvanced, "Speed", "4");
    expected.replace(expected.find("Speed\t=\t9"), 9, "Speed\t=\t4");
    EXPECT_EQ(text(), expected);
    store.save(kApp, kGeneral, "Text TotSec", "60");
    expected.replace(expected.find("= 30     ;"), 10, "= 60     ;");
    EXPECT_EQ(text(), expected);

    IniSettingsStore reader(folder.path().string());
    EXPECT_EQ(reader.get(kApp, kGeneral, "Blue", "?"), "0");
    EXPECT_EQ(reader.get(kApp, kGeneral, "Green", "?"), "1");
    EXPECT_EQ(reader.get(kApp, kGeneral, "White", "?"), "0");
    EXPECT_EQ(reader.get(kApp, kGeneral, "Text TotSec", "?"), "60");
    EXPECT_EQ(reader.get(kApp, kAdvanced, "Speed", "?"), "4");
    EXPECT_EQ(reader.get(kApp, kAdvanced, "3D Effect", "?"), "7");
}

// OK with nothing changed writes the entries the file already holds: the file is left alone,
// its time too.
TEST_F(FileFixture, ASaveOfWhatTheFileHoldsLeavesItAlone) {
    const std::string original = "[App General]\n"
                                 "Version = 2.0   ; the version that saved\n"
                                 "App%20Path=/usr/games\n"
                                 "\n"
                                 "[Settings%20-%20General]\n"
                                 "Blue=1\n";
    write(original);
    const auto written = fs::last_write_time(file());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    store.save(kApp, "App General", "Version", "2.0");
    store.save(kApp, "App General", "App Path", "/usr/games");
    store.save(kApp, kGeneral, "Blue", "1");
    EXPECT_EQ(text(), original);
    EXPECT_EQ(fs::last_write_time(file()), written);
}

// Files of every odd shape: the saved entry reads back, every other entry reads as before, and
// the file is the old one with exactly the line changed or added that the case shows.
struct OddFile {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};
void PrintTo(const OddFile& f, std::ostream* os) { *os << f.name; }

class OddFileTest : public FileFixture, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddFileTest, TheSaveChangesOnlyItsEntry) {
    const OddFile& f = GetParam();
    write(f.before);
    auto entries = EveryEntry(file());
    store.save(kApp, f.section, f.key, f.value);
    EXPECT_EQ(text(), f.after);
    IniSettingsStore reader(folder.path().string());
    EXPECT_EQ(reader.get(kApp, f.section, f.key, "missing"), f.value);
    entries[std::string(f.section) + "/" + f.key] = f.value;
    EXPECT_EQ(EveryEntry(file()), entries);
}

const OddFile kOddFiles[] = {
    {"LinesEndingInCrLf", "[Settings - General]\r\nBlue=1\r\nRed=1\r\n", kGeneral, "Green", "0",
     "[Settings - General]\r\nBlue=1\r\nRed=1\r\nGreen=0\r\n"},
    {"CrLfChanged", "[Settings - General]\r\nBlue=1\r\nRed=1\r\n", kGeneral, "Blue", "0",
     "[Settings - General]\r\nBlue=0\r\nRed=1\r\n"},
    {"LinesEndingInCr", "[Settings - General]\rBlue=1\r", kGeneral, "Red", "0",
     "[Settings - General]\rBlue=1\rRed=0\r"},
    {"NoLineEndAtTheEnd", "[Settings - General]\nBlue=1", kGeneral, "Red", "0",
     "[Settings - General]\nBlue=1\nRed=0"},
    {"NoLineEndAtTheEndChanged", "[Settings - General]\nBlue=1", kGeneral, "Blue", "0",
     "[Settings - General]\nBlue=0"},
    {"NoLineEndBeforeANewSection", "[App General]\nVersion=2.0", kGeneral, "Blue", "0",
     "[App General]\nVersion=2.0\n\n[Settings%20-%20General]\nBlue=0\n"},
    {"ByteOrderMark", "\xEF\xBB\xBF[Settings - General]\nBlue=1\n", kGeneral, "Blue", "0",
     "\xEF\xBB\xBF[Settings - General]\nBlue=0\n"},
    {"KeyWrittenTwice", "[Settings - General]\nBlue=1\nRed=1\nBlue=0\n", kGeneral, "Blue", "2",
     "[Settings - General]\nBlue=1\nRed=1\nBlue=2\n"},
    {"SectionInTwoParts",
     "[Settings - General]\nBlue=1\n\n[Settings - Advanced]\nSpeed=9\n\n[Settings - General]\n"
     "Red=1\n",
     kGeneral, "Green", "0",
     "[Settings - General]\nBlue=1\n\n[Settings - Advanced]\nSpeed=9\n\n[Settings - General]\n"
     "Red=1\nGreen=0\n"},
    {"NewKeyBeforeTheCommentsOfTheNextSection",
     "[Settings - General]\nBlue=1\n\n; the pace\n# 1 to 9\n[Settings - Advanced]\nSpeed=9\n",
     kGeneral, "Red", "0",
     "[Settings - General]\nBlue=1\nRed=0\n\n; the pace\n# 1 to 9\n[Settings - Advanced]\n"
     "Speed=9\n"},
    {"NewKeyAfterACommentOnTheLastLine", "[Settings - Advanced]\nSpeed=9 ; fast\n\n", kAdvanced,
     "Reduce", "0", "[Settings - Advanced]\nSpeed=9 ; fast\nReduce=0\n\n"},
    {"NewKeyInAnEmptySection", "[Settings - Advanced]\n[App General]\nVersion=2.0\n", kAdvanced,
     "3D Effect", "7", "[Settings - Advanced]\n3D%20Effect=7\n[App General]\nVersion=2.0\n"},
    {"NewSectionAfterABlankLine", "; mine\n[App General]\nVersion=2.0\n", kAdvanced, "Speed", "4",
     "; mine\n[App General]\nVersion=2.0\n\n[Settings%20-%20Advanced]\nSpeed=4\n"},
    {"NewSectionInAnEmptyFile", "", kAdvanced, "Speed", "4",
     "[Settings%20-%20Advanced]\nSpeed=4\n"},
    {"NewSectionAfterAFinalComment", "[App General]\nVersion=2.0\n; end", kAdvanced, "Speed", "4",
     "[App General]\nVersion=2.0\n; end\n\n[Settings%20-%20Advanced]\nSpeed=4\n"},
    {"EncodedNames", "[Settings%20-%20General]\nText%20Sec=30\n", kGeneral, "Text Sec", "5",
     "[Settings%20-%20General]\nText%20Sec=5\n"},
    {"NamesWithBlanks", "[ Settings - General ]\n  Text Sec  =  30  \n", kGeneral, "Text Sec", "5",
     "[ Settings - General ]\n  Text Sec  =  5  \n"},
    {"NamesInOtherCapitalsAreOtherEntries", "[settings - general]\nBlue=1\n", kGeneral, "Blue", "0",
     "[settings - general]\nBlue=1\n\n[Settings%20-%20General]\nBlue=0\n"},
    {"ValueQtCannotDecodeStays",
     "[Settings - General]\nBlue=1\nNote=@Variant(\\0\\0\\0\\x7f\\0)\nWhen=@DateTime(x)\n",
     kGeneral, "Blue", "0",
     "[Settings - General]\nBlue=0\nNote=@Variant(\\0\\0\\0\\x7f\\0)\nWhen=@DateTime(x)\n"},
    {"QuotedValue", "[App General]\nApp Path = \"/opt/vexa scr\"\n", "App General", "App Path",
     "/usr/games", "[App General]\nApp Path = /usr/games\n"},
    {"ValueThatNeedsQuotes", "[App General]\nApp Path=/usr/games\n", "App General", "App Path",
     "/opt/a;b, c", "[App General]\nApp Path=\"/opt/a;b, c\"\n"},
    {"ValueOnTwoLines", "[App General]\nApp Path = /opt/\\\n  games\nVersion=2.0\n", "App General",
     "App Path", "/usr", "[App General]\nApp Path = /usr\nVersion=2.0\n"},
    {"ValueInQuotesOverTwoLines", "[App General]\nApp Path=\"/opt\nx\"\nVersion=2.0\n",
     "App General", "App Path", "/usr", "[App General]\nApp Path=/usr\nVersion=2.0\n"},
    {"QuoteLeftOpenAtTheEnd", "[App General]\nApp Path=\"/opt/games", "App General", "Version",
     "2.0", "[App General]\nApp Path=\"/opt/games\"\nVersion=2.0"},
    {"BackslashAtTheEnd", "[App General]\nApp Path=/opt\\", "App General", "Version", "2.0",
     "[App General]\nApp Path=/opt\\\n\nVersion=2.0"},
    {"EscapedLineEndAtTheEnd", "[App General]\nApp Path=/opt\\\r", "App General", "Version", "2.0",
     "[App General]\nApp Path=/opt\\\r\n\nVersion=2.0"},
    {"HashLinesAreKept", "[Settings - General]\n#Blue=0\nBlue=1\n# Red off\n", kGeneral, "Blue",
     "0", "[Settings - General]\n#Blue=0\nBlue=0\n# Red off\n"},
    {"EntryWithoutValue", "[Settings - General]\nBlue=\nRed=1\n", kGeneral, "Blue", "1",
     "[Settings - General]\nBlue=1\nRed=1\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, OddFileTest, ::testing::ValuesIn(kOddFiles), test::Named());

// What QSettings' reader makes of its special forms stays what the store gives, before and after
// a save of another entry, and their lines stay byte for byte.
struct SpecialForm {
    const char* line;
    const char* key;
    const char* reads;  // "missing" where the entry reads as missing
};

TEST_F(FileFixture, QtsSpecialFormsReadTheSameAndStayAcrossASave) {
    const std::vector<SpecialForm> forms = {
        {"Text%20Sec=30", "Text Sec", "30"},
        {"Esc=\\x41\\t\\\"q\\\"\\\\", "Esc", "A\t\"q\"\\"},
        {"Octal=\\101\\0609", "Octal", "A09"},
        {"Quoted=\"  a ; b  \"", "Quoted", "  a ; b  "},
        {"List = 1, 2 ,3", "List", "1, 2, 3"},
        {"Trailing = x y  ", "Trailing", "x y"},
        {"Commented=a ; comment", "Commented", "a"},
        {"Continued=a\\\n  b", "Continued", "a  b"},
        {"Twice=1", "Twice", "2"},
        {"Twice=2", "Twice", "2"},
        {"Capital=1", "Capital", "1"},
        {"capital=2", "capital", "2"},
        {"At=@@x", "At", "@x"},
        {"Text=@String(abc)", "Text", "abc"},
        {"Bytes=@ByteArray(xyz)", "Bytes", "xyz"},
        {"Nothing=@Invalid()", "Nothing", "missing"},
        {"Utf8=Gr\xC3\xBC\xC3\x9F"
         "e",
         "Utf8",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"Percent%U00FC=1", "Percent\xC3\xBC", "1"},
    };
    std::string original = "[Settings%20-%20General]\n";
    for (const SpecialForm& f : forms) original += std::string(f.line) + "\n";
    original += "Blue=1\n";
    write(original);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before the save" : "after the save");
        IniSettingsStore reader(folder.path().string());
        for (const SpecialForm& f : forms) {
            EXPECT_EQ(reader.get(kApp, kGeneral, f.key, "missing"), f.reads) << f.line;
        }
        if (round == 0) store.save(kApp, kGeneral, "Blue", "0");
    }
    std::string expected = original;
    expected.replace(expected.rfind("Blue=1"), 6, "Blue=0");
    EXPECT_EQ(text(), expected);
}

// A section whose name is the entry's section, a '/' and more (typed by hand) sorts between the
// section and some of its keys; QSettings alone would not find those keys until a lookup of an
// earlier one, so that an entry read differently by the order of reads. Every entry reads from
// its section, before a save of it and after.
TEST_F(FileFixture, ASectionBelowTheEntrysOwnHidesNothing) {
    write("[Settings - General]\nBlue=0\nRed=0\n\n[Settings - General/Old]\nRed=1\n");
    for (const char* first : {"Red", "Blue"}) {
        SCOPED_TRACE(std::string(first) + " read first");
        IniSettingsStore reader(folder.path().string());
        EXPECT_EQ(reader.get(kApp, kGeneral, first, "missing"), "0");
        EXPECT_EQ(reader.get(kApp, kGeneral, "Red", "missing"), "0");
    }
    store.save(kApp, kGeneral, "White", "1");
    store.save(kApp, kGeneral, "Red", "1");
    IniSettingsStore reader(folder.path().string());
    EXPECT_EQ(reader.get(kApp, kGeneral, "White", "missing"), "1");
    EXPECT_EQ(reader.get(kApp, kGeneral, "Red", "missing"), "1");
    EXPECT_EQ(text(),
              "[Settings - General]\nBlue=0\nRed=1\nWhite=1\n\n[Settings - General/Old]\nRed=1\n");
}

// A new entry is written as QSettings writes it, so that a file the program makes afresh looks
// as it always has, whatever the text: each one alone in a new file, compared with QSettings'
// own file for it.
TEST(NewEntryTest, IsWrittenAsQSettingsWritesIt) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Settings - General", "Text TotSec"},
        {"App General", "App Path"},
        {"Grüße ☃ 日本", "Key, with = odd [chars] 100%"},
        {"General", "x"},
        {"x", "General"},
        {"a\tb", "#;\"'@"}};
    const std::vector<std::string> texts = {"30",
                                            "",
                                            " lead and trail ",
                                            "a, b",
                                            "x=y",
                                            "a;b",
                                            "#hash",
                                            "\"quoted\"",
                                            "back\\slash",
                                            "C:\\dir\\",
                                            "Grüße ☃ 日本",
                                            "@Invalid()",
                                            "@Variant(x)",
                                            "@@",
                                            "tab\there",
                                            "line\nbreak",
                                            "cr\r\nlf",
                                            "[Section]",
                                            "\x01\x02"
                                            "7",
                                            std::string("nul\0"
                                                        "1",
                                                        5),
                                            "\x7f",
                                            "emoji 😀",
                                            "a\\x41"};
    for (const auto& [section, key] : names) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(section + " / " + key + " = " + text);
            TempFolder mine, qt;
            IniSettingsStore store(mine.path().string());
            store.save(kApp, section, key, text);
            const std::string qtFile = qt.path().string() + "/qt.ini";
            {
                QSettings settings(QString::fromStdString(qtFile), QSettings::IniFormat);
                settings.setValue(QString::fromStdString(section + "/" + key),
                                  QString::fromStdString(text));
            }
            EXPECT_EQ(ReadWholeFile(store.filePath(kApp)), ReadWholeFile(qtFile));
        }
    }
}

// QSettings writes a section named "general" in any capitals as "[%General]", which reads back
// as "General": the store writes the capitals given, and each reads back its own.
TEST_F(FileFixture, SectionsNamedGeneralReadBackInTheirOwnCapitals) {
    for (const char* name : {"general", "GENERAL", "General"}) store.save(kApp, name, "k", name);
    IniSettingsStore reader(folder.path().string());
    for (const char* name : {"general", "GENERAL", "General"})
        EXPECT_EQ(reader.get(kApp, name, "k", "missing"), name);
    EXPECT_EQ(text(), "[%general]\nk=general\n\n[%GENERAL]\nk=GENERAL\n\n[%General]\nk=General\n");
}

}  // namespace
}  // namespace vexa::posix
