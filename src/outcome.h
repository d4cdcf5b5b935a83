// What a mode gives, as a value: the kinds of result READ, MAKE, EDIT and POLL
// end with, and why a mode cannot go on. The program, the library and the
// page all take their results in these terms, so that each is decided once.
#pragma once

#include <string>
#include <string_view>

// What a mode gave: one of READ's reports, the result of MAKE, EDIT or POLL,
// or one of the messages the program ends with.
enum class ModeKind {
  kProfile,
  kShort,
  kTampered,
  kMade,
  kFound,
  kEdited,
  kUnplaced,
  kResults,
  kNotFound,
  kMissing,
  kMalformed,
};

// The name the page and the library's callers know kind by: "profile",
// "short", "tampered", "made", "found", "edited", "unplaced", "results",
// "notfound", "missing" or "malformed".
const char* kindName(ModeKind kind);

// True when name is kind's name.
inline bool operator==(std::string_view name, ModeKind kind) { return name == kindName(kind); }

// What a mode gives its caller.
struct ModeResult {
  ModeKind kind = ModeKind::kNotFound;  // until the mode finds something
  std::string text;                     // what the program writes, with "\n" line ends
  // Whether text is a file the program writes; not for a malformed header,
  // which is only said on the console.
  bool file = true;
};

// Why a mode cannot go on: what the error console says, what the output file
// gets in its place (nothing when empty), and the status the run ends with.
struct Failure {
  ModeKind kind = ModeKind::kNotFound;
  std::string console;
  std::string file;
  int status = 1;
};

// The failure as a mode's result: the output file's text when report_file
// asks for it and the failure has one, else the console's.
ModeResult resultOf(const Failure& failure, bool report_file);
