#pragma once
// XScreenSaver's list of screen savers, the `programs:` resource of ~/.xscreensaver, read the
// way XScreenSaver reads that file and changed by one line at most.
//
// XScreenSaver joins a line that ends in a backslash with the next one, then turns `\n` into a
// new line (and `\t`, `\r`, `\x` into their characters); a joined line whose first visible
// character is `#`, `!` or `;` is a comment, and of several `programs:` resources (its name in
// any case, right before the colon) the last one counts. Each line of the value is one screen
// saver: an optional `-` (listed but turned off), an optional visual (`GL:`), an optional name in
// double quotes, then the command. The file written by xscreensaver-settings ends every entry
// with `\n\` and closes the list with an empty line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::xss {

// The saver's entry, as the hack's description makes it: XScreenSaver runs the hack by its bare
// name with --root, which means its own window.
inline constexpr std::string_view kSaverName = "Morvane 3D Text";
inline constexpr std::string_view kSaverEntry = R"(  GL:  "Morvane 3D Text"  vexascr --root  )";

enum class Listing {
    NoList,     // the file has no programs resource: XScreenSaver uses its defaults' list
    Absent,     // the list does not name the saver
    Listed,     // an entry runs vexascr
    ListedOff,  // every entry that runs vexascr is turned off ("-")
};

// How the file's list names the saver: an entry whose command's first word is vexascr, by its
// bare name or by a path.
Listing FindSaver(std::string_view initFile);

// The file with the saver's entry added as one line of its own at the end of the list, every
// other byte as it was; nullopt when the file has no programs resource. The entry goes after the
// last line that ends an entry and goes on (`\n\`), or, in a list that has none, after a first
// line that holds nothing but goes on; only a list with neither (one entry, or none, on lines that
// end it) has its last line given the `\n\` that ends it.
std::optional<std::string> WithSaver(std::string_view initFile);

// The entries of the file's list, each as XScreenSaver reads it (its own line of the value, blanks
// at its ends taken off); empty when the file has no programs resource.
std::vector<std::string> ListedEntries(std::string_view initFile);

// Every resource of the file but the list, as "name: value" with the value as XScreenSaver reads
// it, in the file's order: what a change of the list must leave as it was.
std::vector<std::string> OtherResources(std::string_view initFile);

// The defaults' list (the `*programs:` resource of XScreenSaver's app-defaults file) as a
// programs resource of ~/.xscreensaver, with the saver's entry added at its end: the name made
// the file's own, every entry ending in `\n\`, an empty line after the list. nullopt when the
// text has no such resource.
std::optional<std::string> ProgramsFromDefaults(std::string_view appDefaults);

}  // namespace vexa::xss
