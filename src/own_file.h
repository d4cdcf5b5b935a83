// Which existing files a run may write over: only those that hold nothing yet
// and those that Polldeck wrote itself, known again by how they begin. Anything
// else (a signature, a mail, a questionnaire) is the user's.
#pragma once

#include <string>

// The first lines of POLL's HTML page and of its CSV records.
inline constexpr const char* kHtmlResultsFirstLine = "<!DOCTYPE html>\n";
inline constexpr const char* kCsvResultsFirstLine =
    "questionnaire,question,question_text,answer,answer_text,votes\n";

// True when path names nothing yet, an empty file or one that is not a
// regular file (a device, a pipe), or a file whose text begins as Polldeck's
// own files do: with the banner (a datastring file, a report, POLL's text
// results) or the banner quoted (POLL's results for a reply), with the product banner line (a usage
// text), with the first line of POLL's HTML or CSV results, or with a first line that is one of the
// error copies ("Can't open ..." or the not-found message).
bool mayWriteOver(const std::string& path);

// Ends the run with status 1, message printed as a line on the error console,
// when mayWriteOver(path) is false; nothing is written anywhere else.
void refuseAForeignFile(const std::string& path, const std::string& message);

// READ's and POLL's message for such a file, mode naming the run.
std::string notPolldecksFileMessage(const std::string& path, const char* mode);
