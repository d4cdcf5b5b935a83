// A message searched, read into a profile as READ reads it, or into the
// texts READ ends with: what plain text and mail taken apart share.
#include <memory>

#include "dostext.h"
#include "lib/handles.h"

int readScan(polldeck_set& set, const MessageScan& scan, polldeck_profile** out) {
  set.error_file.clear();
  set.error_console.clear();
  if (!scan.opened) return readingFailed(set.error, scan.refused, scan.failure);
  Located located = locateInScan(set.shelf, scan, true);
  if (!located.entry) {
    if (located.result.file) set.error_file = dosFileBytes(located.result.text);
    set.error_console = locateInScan(set.shelf, scan, false).result.text;
    return statusOf(located.result, set.error);
  }
  auto made = std::make_unique<polldeck_profile>();
  made->cfg = located.entry->cfg;
  made->profile = decodeProfile(made->cfg, located.datastring.answers);
  made->datastring = located.datastring.prefix + located.datastring.answers;
  made->answers = located.datastring.answers;
  made->number = located.datastring.number;
  for (const ProfileAnswer& a : made->profile.answers) {
    made->question_texts.push_back(inUtf8(a.question_text));
    made->answer_texts.push_back(inUtf8(a.answer_text));
  }
  *out = made.release();
  return POLLDECK_OK;
}
