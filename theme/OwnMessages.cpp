/*
 * Decides whether a run shows the user's messages or the theme's, and keeps a time of day on the
 * screen current. LoadMessages comes first: ReadSource fetches the text, ReadMessageText parses
 * it, the text control measures the messages, and those that pass become ctx.ownMessages.list. An
 * empty list stands for the theme, which is what ShowsOwnMessages tests. SelectMessage then takes
 * its text from OwnMessageNow and records the number in shown, and RefreshShownTime works from
 * that number.
 */
#include "theme/OwnMessages.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/TextRenderer.h"
#include "platform/UserFiles.h"
#include "theme/MessageFile.h"
#include "theme/Messages.h"
#include "theme/TimeFields.h"

namespace vexa::theme {
namespace {

constexpr const char* kThemeInstead = "; the theme is shown instead";

void Tell(Context& ctx, const std::string& line) {
    if (ctx.tell) ctx.tell(line);
}

// LoadMessages asks for the control only once a text with at least one paragraph has been read, so
// a run that falls back to the theme before that can do without one.
TextRenderer& Control(Context& ctx) {
    if (!ctx.saverText.control)
        throw std::logic_error("the user's messages need the saver form's text control");
    return *ctx.saverText.control;
}

// The text of the run's messages and the name they are told by; nullopt where the theme is the
// run's (and nothing is said where no messages file is all there is to it).
struct Source {
    std::string name;
    std::string text;
};

std::optional<Source> ReadSource(Context& ctx) {
    const MessageOptions& options = ctx.messageOptions;
    if (options.source == MessageOptions::Source::Text) {
        std::string text = UnescapeTextOption(options.value);
        // An empty text (a script's empty variable) says nothing: the file is read as without it.
        if (text.find_first_not_of(" \t\r\n") != std::string::npos)
            return Source{"--text", std::move(text)};
    }
    // So does an empty file name.
    const bool given = options.source == MessageOptions::Source::File && !options.value.empty();
    // An empty file name leaves given false, so the settings folder's file is read in its place
    // and its absence is not told.
    const std::string path = given ? options.value : ctx.platform.files.messagesFile();
    if (path.empty()) return std::nullopt;
    FileContents file = ctx.platform.files.read(path, kMaxMessagesFileBytes);
    using Status = FileContents::Status;
    switch (file.status) {
        case Status::Read:
            return Source{path, std::move(file.bytes)};
        case Status::Missing:
            // Only a file the user named is missed; the settings folder's is there when wanted.
            if (given) Tell(ctx, path + ": no such file" + kThemeInstead);
            return std::nullopt;
        case Status::NotAFile:
            Tell(ctx, path + " is " + file.what + ", not a file of messages" + kThemeInstead);
            return std::nullopt;
        case Status::TooLarge:
            Tell(ctx, path + " is larger than " + std::to_string(kMaxMessagesFileBytes / 1024) +
                          " KiB, more than a file of messages can be" + kThemeInstead);
            return std::nullopt;
        case Status::Unreadable:
            Tell(ctx, path + " cannot be read (" + file.what + ")" + kThemeInstead);
            return std::nullopt;
    }
    return std::nullopt;
}

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::int16_t LoadMessages(Context& ctx) {
    // Cleared before anything can return, so that each early return below leaves the list empty
    // and the run with the theme, even if an earlier call had filled it.
    ctx.ownMessages = {};
    const std::optional<Source> source = ReadSource(ctx);
    if (!source) return kMessageCount;
    MessageFileText read = ReadMessageText(source->text);
    if (!read.refusal.empty()) {
        Tell(ctx, source->name + ": " + read.refusal + kThemeInstead);
        return kMessageCount;
    }
    // Meant for a text of nothing but blank lines. Where paragraphs were found but all skipped,
    // the count is above 0 and the reasons are told further down.
    if (read.paragraphs == 0) {
        Tell(ctx, source->name + " holds no message" + kThemeInstead);
        return kMessageCount;
    }

    // The widest text a message can come to is the one that must not make too large a mesh.
    TextRenderer& control = Control(ctx);
    std::vector<OwnMessage> kept;
    for (OwnMessage& message : read.messages) {
        const std::size_t points = control.meshPoints(WidestTimeFields(message.text));
        if (points > kMaxMessageMeshPoints) {
            read.skipped.push_back(
                {message.line,
                 "the message at line " + std::to_string(message.line) + " makes a mesh of " +
                     std::to_string(points) + " points; the saver builds " +
                     std::to_string(kMaxMessageMeshPoints) + " at the most between two pictures"});
            continue;
        }
        kept.push_back(std::move(message));
    }

    if (!read.skipped.empty()) {
        const auto first =
            std::min_element(read.skipped.begin(), read.skipped.end(),
                             [](const MessageFileText::Skip& a, const MessageFileText::Skip& b) {
                                 return a.line < b.line;
                             });
        const std::string& why = first->why;
        if (kept.empty()) {
            Tell(ctx, source->name + ": " +
                          (read.paragraphs == 1
                               ? why
                               : "none of its " + std::to_string(read.paragraphs) +
                                     " messages can be shown (the first: " + why + ")") +
                          kThemeInstead);
            return kMessageCount;
        }
        Tell(ctx, source->name + ": skipped " + std::to_string(read.skipped.size()) + " of " +
                      Count(read.paragraphs, "message", "messages") + " (the first: " + why + ")");
    }
    ctx.ownMessages.list = std::move(kept);
    // The cast cannot overflow: ReadMessageText refuses a text of more than kMaxOwnMessages (1000)
    // messages.
    return static_cast<std::int16_t>(ctx.ownMessages.list.size());
}

bool ShowsOwnMessages(const Context& ctx) { return !ctx.ownMessages.list.empty(); }

std::string OwnMessageNow(Context& ctx, std::int16_t n) {
    // at() throws std::out_of_range for a number outside the list; n = 0 is caught too, since -1
    // becomes a huge index.
    const OwnMessage& message = ctx.ownMessages.list.at(static_cast<std::size_t>(n - 1));
    if (!message.timed) return message.text;
    return FillTimeFields(message.text, ctx.platform.clock.localTime());
}

std::int32_t RefreshShownTime(Context& ctx) {
    const OwnMessages& own = ctx.ownMessages;
    // shown counts from 1, so a number below 1 or past the list means that no message of the
    // user's is on the screen.
    if (own.shown < 1 || static_cast<std::size_t>(own.shown) > own.list.size()) return -1;
    const OwnMessage& message = own.list[static_cast<std::size_t>(own.shown - 1)];
    if (!message.timed) return -1;
    const LocalTime now = ctx.platform.clock.localTime();
    std::string text = FillTimeFields(message.text, now);
    // The control gets a text only when it differs, so a second call within the same minute puts
    // nothing for "%H:%M".
    if (text != ctx.state.currentText) {
        ctx.state.currentText = std::move(text);
        Control(ctx).putText(ctx.state.currentText);
    }
    // Taken from the same clock reading as the text, so that the wait fits what was just shown: at
    // 250 ms into a second, 750 ms are left.
    const std::int32_t toSecond = 1000 - now.millisecond;
    if (message.bySecond) return std::max<std::int32_t>(toSecond, 1);
    // At 20 s and 250 ms this gives 39 * 1000 + 750 = 39750 ms. min holds a leap second of 60 at
    // 59, and max keeps the wait at 1 or more, apart from the -1 that means no time is shown. A
    // message with only the hour or the date is also looked at once a minute, and the comparison
    // above then mostly finds nothing to put.
    return std::max<std::int32_t>((59 - std::min(now.second, 59)) * 1000 + toSecond, 1);
}

}  // namespace vexa::theme
