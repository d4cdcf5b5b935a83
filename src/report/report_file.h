// Where a report goes: a DOS text file, or standard output for "-".
#pragma once

#include <string>

// Writes a whole report and ends the run: into the file at path, or onto
// standard output, with the console's newlines, when path is "-". A file that
// holds an earlier report is replaced as replaceReport does. Status 0, or 1
// when the report did not reach its place completely.
[[noreturn]] void writeReport(const std::string& path, const std::string& text);

// The same for results that replace an older file as a whole: they are
// written beside it and renamed over it once complete, so that a run that
// fails on the way leaves the old file as it was. Only a file that cannot be
// replaced (a device, a pipe) is written to directly.
[[noreturn]] void replaceReport(const std::string& path, const std::string& text);
