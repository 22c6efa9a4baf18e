#pragma once
// The time of day in a message: a few strftime fields, filled in from the local time when the
// message is shown and again whenever what they show changes.
//
//   %H %I   the hour, 00-23 and 01-12        %M %S   the minute and the second
//   %p      AM or PM                         %A %a   the weekday, and its short name
//   %d %m   the day and the month, 01-31     %B %b   the month's name, and its short name
//   %Y %y   the year, and its last two digits
//   %%      a percent sign
//
// A minus after the percent sign drops the leading zero of a number (%-H, %-I, %-M, %-S, %-d,
// %-m). Names and AM/PM come in the language of the user's locale, as strftime gives them.
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace vexa::theme {

// Why text holds something this program does not fill in ("%Q is not a time field"), or empty
// when every percent sign in it starts a known field.
std::string TimeFieldError(std::string_view text);

// Whether text holds a field that shows the time (%% alone shows none), and whether one of them
// shows the seconds. Only for text that TimeFieldError accepts.
bool HasTimeFields(std::string_view text);
bool ShowsSeconds(std::string_view text);

// text with its fields filled in for the moment t.
std::string FillTimeFields(std::string_view text, const LocalTime& t);

// text with each field filled in with the widest thing it can show in this locale ("Wednesday"
// for %A in English): what the text control must take at the most.
std::string WidestTimeFields(std::string_view text);

}  // namespace vexa::theme
