/*
 * Gives result kinds the names callers see, and turns a failure into a mode's result.
 */
#include "outcome.h"

const char* kindName(ModeKind kind) {
  static const char* const kNames[] = {"profile",  "short",   "tampered", "made",
                                       "found",    "edited",  "unplaced", "results",
                                       "notfound", "missing", "malformed"};
  // The kind's value is the index, so kNames keeps ModeKind's order: kEdited is 5 and gives
  // "edited".
  return kNames[static_cast<int>(kind)];
}

ModeResult resultOf(const Failure& failure, bool report_file) {
  if (report_file && !failure.file.empty()) return {failure.kind, failure.file, true};
  return {failure.kind, failure.console, false};
}
