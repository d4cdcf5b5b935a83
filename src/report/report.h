// READ's profile report.
#pragma once

#include <string>
#include <string_view>

#include "outcome.h"
#include "report/profile.h"
#include "report/style.h"
#include "safe_text.h"

// A questionnaire's text as it stands in the file: how a report file shows it.
std::string asStored(std::string_view text);

// The whole report READ writes for a decoded answer string, with "\n" line
// ends: the profile in style, its questions and answers as shown makes them,
// or the notice for a short string, or the warning for a tampered one.
std::string personReport(const Profile& profile, ReportStyle style, TextRule shown = asStored);

// What READ reports for a decoded answer string: a profile, a short string or
// a tampered one, with the report personReport writes for it.
ModeResult readReport(const Profile& profile, ReportStyle style, TextRule shown = asStored);

// Writes the profile of PREFIX and amem into path in the style main chose, or
// onto standard output when path is "-". Never returns: status 0 after a
// report or a warning, 1 when path cannot be written.
[[noreturn]] void showPerson(const std::string& path);

// Replaces whatever stands in path (or "-", standard output) with the warning
// about a tampered datastring. Never returns: status 0, or 1 when the warning cannot replace
// what stands in path.
[[noreturn]] void writeMessageToLamerUser(const std::string& path);
