// The line that starts each message of a mailbox (mbox): "From ", the sender,
// and the date as mail programs write it.
#pragma once

#include <cstddef>
#include <string_view>

// Separator lines are far shorter than this; a longer line is none.
inline constexpr std::size_t kLongestSeparator = 1000;

// True when line (without its newline; a CR at its end is allowed) has the
// shape of a separator: "From ", a sender, then a date such as
// "Mon Mar 13 09:00:00 2023", with or without the seconds, with a time zone
// before or after the year, and with a "remote from" note after it.
bool isMboxSeparator(std::string_view line);

// True when line starts a header field: a name of printable characters other
// than the colon, blanks allowed before the colon.
bool startsHeaderField(std::string_view line);
