// Finding a message's datastring and decoding it to a profile, as READ does.
#include <memory>

#include "exit.h"
#include "lib/handles.h"
#include "report/report.h"
#include "report/style.h"

namespace {

// The datastring READ takes from the message and its questionnaire, or the
// status of why there is none.
int locate(polldeck_set& set, const MessageScan& scan, bool need_questionnaire, Located& located) {
  if (!scan.opened) return readingFailed(set.error, scan.refused, scan.failure);
  located = locateInScan(set.shelf, scan, true);
  // Finding needs no questionnaire: only a message without a datastring fails.
  if (located.result.kind == ModeKind::kNotFound || (need_questionnaire && !located.entry))
    return statusOf(located.result, set.error);
  return POLLDECK_OK;
}

// The datastring comes out as prefix and answers joined, the same text readScan stores in a
// profile. Since need_questionnaire is false, a message whose questionnaire is not on the shelf
// still succeeds here, where read would fail.
int find(polldeck_set& set, const MessageScan& scan, char** datastring) {
  Located located;
  // Relies on POLLDECK_OK being zero: any other status leaves at once, with datastring unwritten.
  if (int status = locate(set, scan, false, located)) return status;
  // Thrown, not returned, so that running out of memory leaves through the guarded call that
  // onFile and onBytes put around each mode.
  if (!handOut(located.datastring.prefix + located.datastring.answers, datastring))
    throw std::bad_alloc();
  return POLLDECK_OK;
}

// Unlike find, this goes through readScan, which also clears and refills the set's error_file and
// error_console. The out pointer is written only on success, and the caller then owns the profile.
int read(polldeck_set& set, const MessageScan& scan, polldeck_profile** out) {
  return readScan(set, scan, out);
}

// Runs find or read on the message file at path, read as READ reads it.
template <typename Mode, typename Out>
int onFile(polldeck_set* set, const char* path, Out out, Mode mode) {
  // Checked before guarded is entered, because guarded is handed set->error and so needs a set.
  if (!set || !path || !out) return POLLDECK_INVALID;
  return guarded(set->error, [&] {
    return mode(*set, scanMessage(path, false, libraryScan(set->notices)), out);
  });
}

// The same on a message given in memory, read as a file with its bytes is.
template <typename Mode, typename Out>
int onBytes(polldeck_set* set, const char* message, size_t size, Out out, Mode mode) {
  // A null message is accepted when size is 0, as an empty message; null with size 5 is refused.
  if (!set || (!message && size) || !out) return POLLDECK_INVALID;
  return guarded(set->error, [&] {
    MessageScan scan =
        scanMessageBytes(kGivenMessage, bytesOf(message, size), libraryScan(set->notices));
    return mode(*set, scan, out);
  });
}

// The one bounds check for all getters that take an index. With three answers, 0 to 2 give a
// pointer into the profile and 3 gives null; a null profile gives null for every index.
const ProfileAnswer* answerAt(const polldeck_profile* profile, size_t i) {
  return profile && i < profile->profile.answers.size() ? &profile->profile.answers[i] : nullptr;
}

}  // namespace

extern "C" {

int polldeck_find(polldeck_set* set, const char* message, size_t size, char** datastring) {
  return onBytes(set, message, size, datastring, find);
}

int polldeck_find_file(polldeck_set* set, const char* path, char** datastring) {
  return onFile(set, path, datastring, find);
}

int polldeck_read(polldeck_set* set, const char* message, size_t size, polldeck_profile** profile) {
  return onBytes(set, message, size, profile, read);
}

int polldeck_read_file(polldeck_set* set, const char* path, polldeck_profile** profile) {
  return onFile(set, path, profile, read);
}

// Frees the strings too: every pointer the profile getters returned ends here. Null is allowed,
// since delete ignores it.
void polldeck_profile_free(polldeck_profile* profile) { delete profile; }

// A null profile reads as short, so a caller who must tell the two apart has to check the pointer
// first.
polldeck_result polldeck_profile_result(const polldeck_profile* profile) {
  if (!profile) return POLLDECK_SHORT;
  switch (profile->profile.verdict) {
    case Profile::Verdict::kShort:
      return POLLDECK_SHORT;
    case Profile::Verdict::kTampered:
      return POLLDECK_TAMPERED;
    default:
      return POLLDECK_COMPLETE;
  }
}

// The pointer belongs to the profile, unlike the text polldeck_find hands out.
const char* polldeck_profile_datastring(const polldeck_profile* profile) {
  return profile ? profile->datastring.c_str() : nullptr;
}

const char* polldeck_profile_number(const polldeck_profile* profile) {
  return profile ? profile->number.c_str() : nullptr;
}

size_t polldeck_profile_count(const polldeck_profile* profile) {
  return profile ? profile->profile.answers.size() : 0;
}

int polldeck_profile_question(const polldeck_profile* profile, size_t i) {
  const ProfileAnswer* a = answerAt(profile, i);
  return a ? a->question : -1;
}

int polldeck_profile_answer(const polldeck_profile* profile, size_t i) {
  const ProfileAnswer* a = answerAt(profile, i);
  return a ? a->answer : -1;
}

// Checking against the answers is enough for question_texts as well, because readScan pushes one
// question text and one answer text for each answer. Code that fills a profile must keep the three
// in step.
const char* polldeck_profile_question_text(const polldeck_profile* profile, size_t i) {
  return answerAt(profile, i) ? profile->question_texts[i].c_str() : nullptr;
}

const char* polldeck_profile_answer_text(const polldeck_profile* profile, size_t i) {
  return answerAt(profile, i) ? profile->answer_texts[i].c_str() : nullptr;
}

// Null stands for both no profile and a profile that is not registered.
const char* polldeck_profile_registration(const polldeck_profile* profile) {
  return profile && profile->profile.registered ? profile->profile.registration.c_str() : nullptr;
}

// A profile is const here and no set is at hand to take an error text, so bad_alloc is caught on
// the spot instead of through guarded.
int polldeck_profile_report(const polldeck_profile* profile, polldeck_style style, char** text) {
  ReportStyle chosen;
  // The pointers are tested first; styleOf then fills chosen, and a style it refuses counts as an
  // invalid call.
  if (!profile || !text || !styleOf(style, chosen)) return POLLDECK_INVALID;
  try {
    if (!handOut(personReport(profile->profile, chosen, inUtf8), text)) return POLLDECK_NO_MEMORY;
    return POLLDECK_OK;
  } catch (const std::bad_alloc&) {
    return POLLDECK_NO_MEMORY;
  }
}

}  // extern "C"
