// Main's dispatch on the fake platform with any command line, every form entry point a
// recorder. The input's first byte sets the scene: bit 0 the settings dialog fails, bit 1 a
// window captioned "Palomir Vexa Main" exists, bit 2 the system is of the NT family, bits 3-4
// the "ScreenSaveUsePassword" value (0 none, 1 the text after the command line, 2 a DWORD of the
// four bytes after it). The command line runs from the second byte to the first line feed.
//
// Only the first two characters, upper-cased, choose the mode ("/C" when there are none); the
// chosen mode and no other runs; the window number is read by the number rule, and one that
// overflows fails out of Main before anything else happens; only the dialog's failure is trapped,
// as the one message box; the running mark is set exactly when the flag holds outside NT.
#include <cstdint>
#include <string>

#include "context/Context.h"
#include "controller/Controller.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Registry.h"
#include "platform/fake/FakePlatform.h"

namespace vexa::fuzz {
namespace {

constexpr const char* kCaption = "Palomir Vexa Main";
constexpr const char* kTitle = "Unable to Display Screen Saver Settings";
constexpr const char* kPrompt = "     Either your computer is missing one or more required\r\n"
                                "software components or it does not have enough available\r\n"
                                "      memory to display the settings for this Screen Saver.";

struct Scene {
    bool settingsFail = false;
    bool saverWindowExists = false;
    bool nt = false;
    int flagKind = 0;
    std::string commandLine;
    std::string flagText;         // flagKind 1
    std::uint32_t flagDword = 0;  // flagKind 2
};

Scene Read(const std::uint8_t* data, std::size_t size) {
    Scene s;
    if (size == 0) return s;
    s.settingsFail = data[0] & 1;
    s.saverWindowExists = data[0] & 2;
    s.nt = data[0] & 4;
    s.flagKind = (data[0] >> 3) & 3;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t feed = rest.find('\n');
    s.commandLine = rest.substr(0, feed);
    const std::string after = feed == std::string::npos ? "" : rest.substr(feed + 1);
    s.flagText = after;
    for (std::size_t i = 0; i < after.size() && i < 4; ++i)
        s.flagDword |= std::uint32_t{static_cast<unsigned char>(after[i])} << (8 * i);
    return s;
}

struct Calls {
    int saver = 0, preview = 0, settings = 0;
};

std::string Upper2(const std::string& commandLine) {
    std::string sw = commandLine.substr(0, 2);
    for (char& c : sw)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return sw.empty() ? "/C" : sw;
}

// The window number, or false when it does not fit 32 bits.
bool WindowNumber(const std::string& commandLine, std::int32_t& number) {
    try {
        number = RoundToInt32(ReadNumber(commandLine.size() > 2 ? commandLine.substr(2) : ""));
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// The flag as the registry rule and the number rule make it; false when it overflows.
bool PasswordFlag(const Scene& s, std::int16_t& flag) {
    std::string text;
    if (s.flagKind == 1 && s.flagText.size() <= 254) text = s.flagText;  // with its null, 255
    if (s.flagKind == 2) text = Format000(static_cast<float>(s.flagDword)).substr(0, 3);
    try {
        flag = ReadInt16(text);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace
}  // namespace vexa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    using namespace vexa::fuzz;
    const Scene scene = Read(data, size);

    fake::FakePlatform fake;
    Context ctx{fake.platform()};
    ctx.commandLine = scene.commandLine;
    Calls calls;
    ctx.forms.showSaver = [&](Context&) { ++calls.saver; };
    ctx.forms.loadPreview = [&](Context&) { ++calls.preview; };
    ctx.forms.showSettings = [&](Context&) {
        ++calls.settings;
        if (scene.settingsFail) throw Failure(FailureKind::Platform, "no dialog");
    };
    if (scene.saverWindowExists) fake.windows.addForeignWindow(kCaption);
    fake.system.setPlatform(scene.nt ? 2 : 1);
    if (scene.flagKind == 1)
        fake.registry.setString(kHkeyCurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword",
                                scene.flagText);
    if (scene.flagKind == 2)
        fake.registry.setDword(kHkeyCurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword",
                               scene.flagDword);

    bool failed = false;
    try {
        controller::Main(ctx);
    } catch (const Failure& failure) {
        failed = true;
        FUZZ_EXPECT(
            failure.kind() == FailureKind::Overflow,
            std::string("Main lets out nothing but a number's overflow: ") + failure.what());
    }

    const std::string sw = Upper2(scene.commandLine);
    const std::string where = "command line " + Shown(scene.commandLine) + " (" + sw + ")";
    const bool settings = sw == "/C", preview = sw == "/P", password = sw == "/A",
               saver = sw == "/S";
    std::int32_t number = 0;
    const bool numberFits = WindowNumber(scene.commandLine, number);
    std::int16_t flag = 0;
    const bool flagFits = PasswordFlag(scene, flag);
    const bool mayFail = ((preview || password) && !numberFits) || (saver && !flagFits);
    FUZZ_EXPECT(failed == mayFail, where + (failed ? ": Main failed" : ": Main did not fail"));

    FUZZ_EXPECT(calls.settings == (settings ? 1 : 0), where + ": the dialog is shown for /C only");
    const bool boxShown = !fake.messageBox.shown.empty();
    FUZZ_EXPECT(boxShown == (settings && scene.settingsFail),
                where + ": the message box comes exactly when the dialog fails");
    if (boxShown) {
        const auto& box = fake.messageBox.shown.front();
        FUZZ_EXPECT(fake.messageBox.shown.size() == 1 && box.style == 48 && box.title == kTitle &&
                        box.prompt == kPrompt,
                    where + ": one message box, with the program's own text");
    }

    FUZZ_EXPECT(calls.preview == (preview && numberFits ? 1 : 0), where + ": the preview loads");
    if (preview && numberFits)
        FUZZ_EXPECT(ctx.state.hostWindow == number && ctx.state.preview.previewStarting,
                    where + ": the preview's host window is " + std::to_string(number));

    const auto& changes = fake.screenSaver.passwordChanges;
    FUZZ_EXPECT(changes.size() == (password && numberFits ? 1u : 0u),
                where + ": the password change runs for /A only");
    if (!changes.empty())
        FUZZ_EXPECT(changes.front().first == "SCRSAVE" && changes.front().second == number,
                    where + ": the password change is owned by " + std::to_string(number));

    const bool mark = saver && flagFits && (flag & static_cast<std::int16_t>(~Flag(scene.nt))) != 0;
    FUZZ_EXPECT(
        fake.screenSaver.runningHistory == (mark ? std::vector<bool>{true} : std::vector<bool>{}),
        where + ": the running mark is set exactly when the flag holds outside NT");
    FUZZ_EXPECT(calls.saver == (saver && flagFits && !scene.saverWindowExists ? 1 : 0),
                where + ": the saver shows unless a saver window is up");
    return 0;
}
