// Where a report goes: a DOS text file, or standard output for "-".
#pragma once

#include <string>

// Writes a whole report and ends the run: into the file at path, or onto
// standard output, with the console's newlines, when path is "-". Status 0,
// or 1 when the report did not reach its place completely.
[[noreturn]] void writeReport(const std::string& path, const std::string& text);
