// How a run ends, and the error printers every mode reports through. This
// sits at the bottom: every mode includes it, and it includes no mode.
#pragma once

#include <string>

// Thrown by cleanExit and caught where the run started, so that every open
// file is closed and flushed on the way out.
struct ExitRequest {
  int status;
};

// Releases the questionnaire and ends the run with status. Never returns.
[[noreturn]] void cleanExit(int status);

// What writeError leaves in out_file_name for message: message and a newline.
std::string errorFileText(const std::string& message);

// Writes message and a newline into out_file_name, emptying it first; does
// nothing when that file cannot be opened.
void writeError(const std::string& message);

// Prints text followed by a newline on the error console.
void printErrorLine(const std::string& text);

// "Can't open \"path\"...\n", the message for a file that cannot be read or created.
std::string cantOpenMessage(const std::string& path);

// Prints message as a line on the error console, copies it into out_file_name
// with writeError, and ends the run with status 1.
[[noreturn]] void failWith(const std::string& message);
