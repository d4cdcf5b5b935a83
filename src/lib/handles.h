// What the library's handles hold, and the few things every entry point does
// the same way: catching what must not cross into C, and handing out strings.
#pragma once

#include <cstddef>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "datastring/datastring.h"
#include "datastring/locator.h"
#include "lib/polldeck.h"
#include "messages/sink.h"
#include "polldeck.h"
#include "report/profile.h"
#include "report/style.h"
#include "shelf/modes.h"
#include "shelf/shelf.h"

// A questionnaire's texts as the caller gets them, in UTF-8.
struct SetTexts {
  std::vector<std::string> questions;
  std::vector<std::vector<std::string>> answers;  // per question
};

struct polldeck_set {
  Shelf shelf;
  std::map<std::string, SetTexts> texts;  // of the sound questionnaires, by number
  std::vector<std::string> numbers;       // of every questionnaire, in order
  std::string error;
  std::string notices;  // what the last reading said beside its result, a line each
  std::string error_file;     // READ's report file for the last failure, when it writes one
  std::string error_console;  // the last failure as the console shows it
};

struct polldeck_profile {
  Questionnaire cfg;  // the profile's texts point into it
  Profile profile;
  std::string datastring;
  std::string answers;  // its answer characters, which EDIT starts from
  std::string number;
  std::vector<std::string> question_texts;  // in UTF-8, one per answer of the profile
  std::vector<std::string> answer_texts;
};

struct polldeck_tally {
  ShelfPoll poll;
  std::string error;
  std::string notices;
  // The count with the senders' votes in, as the report counts it, worked
  // out when first asked for after a change.
  mutable bool settled_known = false;
  mutable PollCount settled;
  mutable std::vector<std::string> numbers;  // of the questionnaires counted, in order
};

// A questionnaire's text in UTF-8, a line in a DOS code page read as CP437.
std::string inUtf8(std::string_view text);

// The same, its control characters shown as '?', as POLL's files show them.
std::string inUtf8Safe(std::string_view text);

// The set's texts of questionnaire number anew, after it was added.
void refreshSet(polldeck_set& set, const std::string& number);

// READ of a message already searched into *out, as polldeck_read.
int readScan(polldeck_set& set, const MessageScan& scan, polldeck_profile** out);

// The report style the caller chose; false for a value the header does not name.
bool styleOf(polldeck_style style, ReportStyle& chosen);

// The status for what a mode gave, keeping its text in error when it failed.
int statusOf(const ModeResult& result, std::string& error);

// Fails with status, saying message.
int fail(std::string& error, int status, const std::string& message);

// text as a string the caller frees with polldeck_free; false when memory ran out.
bool handOut(const std::string& text, char** out);

// How the library reads messages: as the program reads them, but by itself
// (never in processes forked from its caller's), refusing a kind of file it
// cannot read rather than taking mail for plain text, and keeping what the
// reading says in notices, which it empties first.
ScanOptions libraryScan(std::string& notices);
void readLikeLibrary(MessageSink& sink, std::string& notices);

// Reads the whole file at path, as stored (a questionnaire). False when it
// cannot be read.
bool readWholeFile(const char* path, std::string& bytes);

// How messages given in memory are named in what the library says.
inline constexpr const char* kGivenMessage = "message";

// The status for a reading that failed, keeping failure in error:
// POLLDECK_UNSUPPORTED when it was refused, else POLLDECK_UNREADABLE.
int readingFailed(std::string& error, bool refused, std::string failure);

// The bytes of a message given as a pointer and a size. No bytes (NULL, 0)
// are an empty text that still points somewhere: the readers below hand
// their texts to memchr and the like, which must never get NULL.
inline std::string_view bytesOf(const char* data, std::size_t size) {
  return data ? std::string_view(data, size) : std::string_view("", 0);
}

// Runs body, which returns a status, so that no exception reaches the caller:
// running out of memory is a status like any other.
template <typename Body>
int guarded(std::string& error, Body body) {
  try {
    error.clear();
    return body();
  } catch (const std::bad_alloc&) {
    return fail(error, POLLDECK_NO_MEMORY, "Not enough memory");
  } catch (...) {
    return fail(error, POLLDECK_INVALID, "Unexpected failure inside the library");
  }
}
