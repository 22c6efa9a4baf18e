#pragma once
// The user's own messages, which take the place of the theme's for a saver run, and where the
// command line says to find them. The theme reads and keeps them (theme/OwnMessages.h); they live
// here, with the context, because a process has one set of them for its one saver run.
#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

struct OwnMessage {
    std::string text;    // one to three lines joined by a carriage return, time fields as written
    int line = 0;        // the line of its source where it begins, for what the user is told
    bool timed = false;  // it holds a time field: its text is remade as the time goes on
    bool bySecond = false;  // and one of them shows the seconds
};

struct OwnMessages {
    std::vector<OwnMessage> list;  // empty: the theme's table
    std::int16_t shown = 0;        // the message last made current, 1-based; 0 before any
};

// Where the messages of a saver run come from, as the command line says.
struct MessageOptions {
    enum class Source {
        SettingsFolder,  // the messages file of the settings folder, else the theme
        Text,            // value holds the messages themselves (--text)
        File,            // value names a file of them (--messages)
    };
    Source source = Source::SettingsFolder;
    std::string value;
};

}  // namespace vexa
