// How a run ends, and the error printers every mode reports through. This
// sits at the bottom: every mode includes it, and it includes no mode.
#pragma once

#include <string>

#include "outcome.h"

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

// What READ and EDIT say when a message holds no datastring.
inline constexpr const char* kNotFoundMessage = "No Polldeck datastring was found!";

// "Can't open \"path\"...\n", the message for a file that cannot be read or created.
std::string cantOpenMessage(const std::string& path);

// "Not enough memory, Polldeck needs atleast N bytes!\n", the message for a
// run that memory ran out for, with bytes as N.
std::string outOfMemoryMessage(long long bytes);
// The same where what was asked for is not known: N is as much as the process
// had taken at its most, which it needed and more.
std::string outOfMemoryMessage();

// Prints message as a line on the error console, copies it into out_file_name
// with writeError, and ends the run with status 1.
[[noreturn]] void failWith(const std::string& message);

// The failure as the program says it: its console text on the error console,
// its file text (when it has one) in place of out_file_name's, and the run
// ends with its status.
[[noreturn]] void failWith(const Failure& failure);

// The failure failWith(message) ends a run with.
Failure failureOf(ModeKind kind, const std::string& message);

// Ends the run with status 1 when output, a file the run is about to write, is
// input, a file it reads (also through another path, a hard link or a
// symbolic link); what names input in the message ("message file",
// "questionnaire"), mode the run. Nothing is written then, not even a copy of
// the message. "-" on either side is a stream, never a file of the run's.
void refuseOutputOverInput(const std::string& output, const std::string& input, const char* what,
                           const char* mode);
