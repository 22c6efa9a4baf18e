#pragma once
// One entry of an INI file set in place, every other byte of the file kept.
//
// The settings file is read by QSettings, and stays so: a file keeps reading exactly as it always
// has. A save only finds the line that QSettings takes the entry from and puts the new value
// there, so that a user's comments, blank lines, spacing, the spelling of names ("[Settings -
// General]" as well as "[Settings%20-%20General]"), the order of lines and values QSettings
// cannot decode all stay as they are. To find that line the file is cut into lines exactly as
// QSettings' reader cuts it: a line goes on past a line end inside double quotes or after a
// backslash, a ';' outside quotes starts a comment that runs to the line end, blanks and line
// ends between lines are skipped, a UTF-8 byte order mark at the start is passed over. A line
// that starts with '[' names a section: the text up to the first ']' with white space trimmed,
// "general" in any case being the section of lines before any header and "%general" the section
// "general". An entry's line holds '=' outside quotes; its key is the text before it, trimmed.
// Section and key names are read as UTF-8, '\' standing for '/', "%XX" and "%UXXXX" for the
// character of that hexadecimal code. Names are compared exactly, capitals included; sections
// of one name that stand apart in the file are one section, and of a key written twice the last
// one counts.
//
// The new value goes where the old one stood, between the blanks around it, so the key as
// written, the blanks and a comment after it stay. A key the section lacks is added after the
// section's last line (after its last entry, before the comments and blank lines that lead to
// the next section), in the file's own line ends; a section the file lacks is added at its end,
// after a blank line. New names and values are written as QSettings writes them: a blank in a
// name as %20, a value with ';', ',' or '=' or blanks at either end in double quotes, line
// breaks, control characters, '"' and '\' as escapes, "@" doubled at the start, a text holding
// NUL characters as @String(...), anything else as UTF-8; only U+FEFF, which QSettings' reader
// drops where it comes first, is written as an escape.
#include <string>
#include <string_view>

namespace vexa::posix {

// text with the entry (section, key) set to value, as described above. Section and key are
// non-empty and hold no '/' or '\' (the store refuses those before).
std::string WithIniEntry(std::string_view text, const std::string& section, const std::string& key,
                         const std::string& value);

// A section or key name as QSettings writes it.
std::string IniNameText(const std::string& name);

// A value as QSettings writes a text.
std::string IniValueText(const std::string& value);

}  // namespace vexa::posix
