/*
 * Picks one of four modes from the first two characters of the command line and runs it through
 * the callbacks in ctx.forms, where an unset callback is skipped. The preview and password modes
 * first read a window number into ctx.state.hostWindow. The saver mode looks up the password
 * setting and the system before it searches for a saver that is already up.
 */
#include "app/Controller.h"

#include <cstdint>

#include "core/Failure.h"
#include "core/Numbers.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "saver/SaverCaption.h"
#include "saver/SaverServices.h"
#include "sysinfo/SystemInfo.h"

namespace vexa::Controller {
namespace {

constexpr const char* kSettingsErrorTitle = "Unable to Display Screen Saver Settings";
constexpr const char* kSettingsErrorPrompt =
    "     Either your computer is missing one or more required\r\n"
    "software components or it does not have enough available\r\n"
    "      memory to display the settings for this Screen Saver.";

// Only ASCII letters change: the switches are plain ASCII, and a byte of a multi-byte letter
// must never turn into one of them.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::int32_t WindowNumber(const std::string& commandLine) {
    // substr(2) throws on a text shorter than two characters, so the length is tested first. "/P
    // 1234" leaves " 1234" here and "1234" after the blanks are dropped.
    const std::string rest = commandLine.size() > 2 ? commandLine.substr(2) : std::string();
    // Blanks are no part of a number: the message shows the number as given.
    const std::size_t first = rest.find_first_not_of(' ');
    const std::string number = first == std::string::npos ? std::string() : rest.substr(first);
    return ReadInt32(number, "the window number after " + commandLine.substr(0, 2));
}

void ShowSettings(Context& ctx) {
    try {
        if (ctx.forms.showSettings) ctx.forms.showSettings(ctx);
    } catch (const Failure&) {
        ctx.platform.messageBox.show(kSettingsErrorPrompt, kMbExclamation, kSettingsErrorTitle);
    }
}

void StartPreview(Context& ctx) {
    ctx.state.hostWindow = WindowNumber(ctx.commandLine);
    // Set before the form loads, so the flag is already true while loadPreview runs. The window
    // number is read first: if that throws, the flag stays untouched.
    ctx.state.previewStarting = true;
    if (ctx.forms.loadPreview) ctx.forms.loadPreview(ctx);
}

void ChangePassword(Context& ctx) {
    ctx.state.hostWindow = WindowNumber(ctx.commandLine);
    (void)ctx.platform.screenSaver.changePassword("SCRSAVE", ctx.state.hostWindow);
}

void StartSaver(Context& ctx) {
    const std::int16_t passwordFlag = ReadPasswordSetting(ctx);
    std::int16_t isWinNT;
    {
        // The block ends the life of info before any saver window is shown.
        SystemInfo info(ctx);
        isWinNT = Flag(info.IsWinNT());
    }
    // The complement works on whole bits: an isWinNT of -1 gives the mask 0 and blocks the call,
    // while 0 gives -1 and lets every bit of passwordFlag through.
    if ((passwordFlag & static_cast<std::int16_t>(~isWinNT)) != 0) SetSaverRunning(ctx, true);
    if (IsSaverWindowAbsent(ctx, kSaverCaption) && ctx.forms.showSaver) ctx.forms.showSaver(ctx);
}

}  // namespace

void Main(Context& ctx) {
    std::string sw = UpperAscii(ctx.commandLine.substr(0, 2));
    // Only an empty command line falls back to the settings. A lone "/" is not empty and matches
    // no mode.
    if (sw.empty()) sw = "/C";
    if (sw == "/C") {
        ShowSettings(ctx);
    } else if (sw == "/P") {
        StartPreview(ctx);
    } else if (sw == "/A") {
        ChangePassword(ctx);
    } else if (sw == "/S") {
        StartSaver(ctx);
    }
    // Any other switch is no mode: the program simply ends.
}

bool IsSaverWindowAbsent(Context& ctx, const std::string& caption) {
    return ctx.platform.windows.findTopLevelWindow(caption) == 0;
}

}  // namespace vexa::Controller
