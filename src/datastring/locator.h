// Finding the last datastring in a message file, and loading its questionnaire.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "datastring/datastring.h"
#include "datastring/scanner.h"
#include "outcome.h"

// The datastring READ and EDIT take from what a scan found: the current format
// unless its number is 000, else version 1.00. False when there is neither.
bool chooseDatastring(const MessageScan& scan, Datastring& datastring);

// A message holds no datastring: its message as a line on the console, and
// followed by an empty line in the output file; status 1.
Failure notFoundFailure();

// Reports that no datastring was found, on the console and in out_file_name,
// and ends the run with status 1.
[[noreturn]] void failNotFound();

// The datastring in a qualifying line's text (from its marker on) of format
// 0 (current) or 1 (version 1.00). False for a current-format string numbered
// 000, which names no questionnaire.
bool datastringOfLine(int format, const std::string& text, Datastring& datastring);

// Searches a message held in memory (bytes as a file would store them) the
// way scanMessage searches a file.
MessageScan scanText(std::string_view bytes);

// Reads the message file once and remembers, for both formats, the first
// qualifying marker of the last line that holds one. With standard_input the
// message is read from standard input and path only names it in messages. A
// mailbox is read from its last message back only as far as it takes to know
// what chooseDatastring takes, which is what reading it whole would give; a
// line of the other format in a message before that may then stay unfound.
// options say how it reads, beside what it looks for.
struct ScanOptions {
  int readers = 0;  // 0: as many as readersToUse says
  // As a MessageSink's: what is said beside the messages, and whether mail
  // that this build has no reader for is refused.
  std::function<void(const std::string& line)> notice;
  bool refuse_plain_mail = false;
};
MessageScan scanMessage(const std::string& path, bool standard_input = false,
                        const ScanOptions& options = {});

// The same for a message's bytes in memory, named name in messages, read as a
// file holding them is (see readMessageBytes).
MessageScan scanMessageBytes(const std::string& name, std::string_view bytes,
                             const ScanOptions& options);

// Searches path for the current format. Sets PREFIX and amem and returns the
// questionnaire number when found; returns "000" otherwise. An unreadable file
// ends the run with status 1.
std::string findPDString(const std::string& path);

// Searches path for the version-1.00 format, sets PREFIX and amem and returns
// "100". An unreadable file or no datastring ends the run with status 1.
std::string findPD100String(const std::string& path);

// Finds the datastring in the message file as loadDatastring does, sets
// PREFIX and amem, and returns the path of the questionnaire it names in
// folder, which is not loaded yet.
std::string locateDatastring(const std::string& message_path, const std::string& folder,
                             bool standard_input = false);

// Finds the datastring in the message file (current format first, then
// version 1.00) and loads the questionnaire it names from folder, which is
// used exactly as typed. Returns only when both succeeded. With
// standard_input the message comes from standard input.
void loadDatastring(const std::string& message_path, const std::string& folder,
                    bool standard_input = false);
