// Each test runs in a process of its own under ctest; the process starts its private X server
// first, then the one QGuiApplication, bound to that server.
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/saverwindow/TestSupport.h"
#include "tests/support/Poll.h"
#include "tests/support/XServer.h"
#include "tests/support/Xdotool.h"

namespace vexa::test {
namespace {
std::string g_display;
}

const std::string& TestDisplay() { return g_display; }
void SetTestDisplay(const std::string& name) { g_display = name; }

// The condition is tested before events are processed, so a state that already holds returns true
// without running another handler.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    return PollUntil(
        [&] {
            if (done()) return true;
            QCoreApplication::processEvents();
            return false;
        },
        within, std::chrono::milliseconds(5));
}

void PumpFor(std::chrono::milliseconds time) {
    // A condition that never holds makes PumpUntil use up the whole time.
    PumpUntil([] { return false; }, time);
}

::testing::AssertionResult Xdotool(const std::string& args) {
    std::vector<std::string> words;
    std::istringstream in(args);
    // Extraction splits on runs of whitespace and knows no quoting, so one xdotool argument cannot
    // contain a blank.
    for (std::string word; in >> word;) words.push_back(word);
    return test::Xdotool(g_display, words);
}

std::string OutputFile(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}

}  // namespace vexa::test

int main(int argc, char** argv) {
    // The helper mode branches off before the server is created, so a helper process starts none
    // of its own.
    if (argc >= 2 && std::strcmp(argv[1], vexa::test::kHelperFlag) == 0)
        return vexa::test::RunSaverHelper(argc >= 3 ? argv[2] : "passes");
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display and ends here, before a server is started.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    vexa::test::XServer server;
    if (!server.started()) {
        std::fprintf(stderr, "no X server for the tests: %s\n", server.error().c_str());
        return 1;
    }
    server.exportDisplay();
    vexa::test::SetTestDisplay(server.name());
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        // The application is destroyed at the end of this block, while server still exists, so Qt
        // leaves a display that is still there.
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
