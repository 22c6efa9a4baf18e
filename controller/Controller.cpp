#include "controller/Controller.h"

#include <cstdint>
#include <cstdio>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "core/ScopeGuards.h"
#include "platform/MessageBoxService.h"
#include "platform/Registry.h"
#include "platform/RunLock.h"
#include "platform/SaverWindow.h"
#include "platform/ScreenSaverServices.h"
#include "saver/SaverCaption.h"
#include "saver/SaverServices.h"
#include "sysinfo/SystemInfo.h"

namespace vexa::controller {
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
    const std::string rest = commandLine.size() > 2 ? commandLine.substr(2) : std::string();
    // Blanks are no part of a number: the message shows the number as given.
    const std::size_t first = rest.find_first_not_of(' ');
    const std::string number = first == std::string::npos ? std::string() : rest.substr(first);
    return ReadInt32(number, "the window number after " + commandLine.substr(0, 2));
}

void Tell(Context& ctx, const std::string& line) {
    if (ctx.tell) ctx.tell(line);
}

std::string Hex(WindowId id) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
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
    ctx.state.preview.previewStarting = true;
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
        SystemInfo info(ctx);
        isWinNT = Flag(info.IsWinNT());
    }
    if ((passwordFlag & static_cast<std::int16_t>(~isWinNT)) != 0) SetSaverRunning(ctx, true);
    // A second saver shows nothing; it says where the first one is, for a user who sees none
    // (any program can make a window of that title).
    if (const WindowId running = ctx.platform.windows.findTopLevelWindow(kSaverCaption)) {
        Tell(ctx, std::string("a saver is already running (window ") + Hex(running) + " \"" +
                      kSaverCaption + "\"); this one ends");
        return;
    }
    // Two savers started in the same instant both find no window: the lock lets one of them on.
    RunLock* lock = ctx.platform.saverLock;
    bool held = false;
    if (lock) {
        const RunLock::Result taken = lock->acquire();
        if (taken.outcome == RunLock::Outcome::HeldElsewhere) {
            Tell(ctx, "a saver is already running (" + taken.detail + "); this one ends");
            return;
        }
        held = taken.outcome == RunLock::Outcome::Held;
        if (!held) Tell(ctx, taken.detail);
    }
    // Let go once the run is over; its window, still there until the unload, keeps the next
    // saver away meanwhile.
    const ScopeExit letGo([&] {
        if (held) lock->release();
    });
    if (ctx.forms.showSaver) ctx.forms.showSaver(ctx);
}

}  // namespace

void Main(Context& ctx) {
    std::string sw = UpperAscii(ctx.commandLine.substr(0, 2));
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

}  // namespace vexa::controller
