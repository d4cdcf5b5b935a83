// The files READ, MAKE, EDIT and POLL write, byte for byte, for callers that
// offer them to save (the browser page's downloads), and what EDIT starts from.
#include "dostext.h"
#include "format.h"
#include "lib/handles.h"
#include "questionnaire/questionnaire.h"
#include "report/report.h"
#include "unpack/packing.h"

namespace {

// bytes as a file the caller frees with polldeck_free; false when memory ran out.
bool handOutFile(const std::string& bytes, char** file, size_t* size) {
  // The size is set after the copy succeeds, so a failure leaves both outputs as they were.
  if (!handOut(bytes, file)) return false;
  *size = bytes.size();
  return true;
}

// The message of a failed MAKE: the first question without a valid answer.
std::string unansweredMessage(const Choices& choices, std::size_t q) {
  // Tells a missing choice from a wrong one: with choices {2, 9}, q = 1 gives "Question 1 has no
  // answer 9", while q = 2 lies past the end and gives "Question 2 has no answer given".
  if (q >= choices.size()) return format("Question %d has no answer given", static_cast<int>(q));
  return format("Question %d has no answer %d", static_cast<int>(q), choices[q]);
}

int makeWithFile(polldeck_set& set, const std::string& number, const Choices& choices,
                 char** datastring, char** file, size_t* size) {
  // Runs the interview on the given choices. A questionnaire that is missing or malformed ends the
  // call before any output is set.
  Made made = makeFile(set.shelf, number, choices);
  if (int status = statusOf(made.result, set.error)) return status;
  if (!handOut(made.datastring, datastring)) throw std::bad_alloc();
  // The made text has plain line ends until dosFileBytes turns it into the file's bytes. If this
  // second copy fails, the first is freed, since the caller gets only POLLDECK_NO_MEMORY, which
  // guarded makes of the exception.
  if (!handOutFile(dosFileBytes(made.result.text), file, size)) {
    polldeck_free(*datastring);
    throw std::bad_alloc();
  }
  // Both outputs are already set here, so a caller owns and must free them even when the status is
  // POLLDECK_BAD_ANSWER.
  if (made.complete) return POLLDECK_OK;
  return fail(set.error, POLLDECK_BAD_ANSWER, unansweredMessage(choices, made.answered));
}

int editWithFile(polldeck_set& set, std::string_view message, const Choices& choices,
                 char** datastring, char** file, size_t* size) {
  // Emptied first, so that a successful edit leaves no console text from an earlier failure.
  set.error_console.clear();
  // EDIT writes its change back into what it read, as the program refuses.
  if (int kind = packingOf(message)) {
    std::string text = compressedEditMessage(kGivenMessage, kind);
    // The console text keeps its line end while the error message goes without one; the failures
    // below follow the same split.
    set.error_console = text + "\n";
    return fail(set.error, POLLDECK_UNSUPPORTED, text);
  }
  Edited edited = editMessage(set.shelf, message, choices);
  if (int status = statusOf(edited.result, set.error)) {
    set.error_console = edited.result.text;
    return status;
  }
  // Handed out before the kUnplaced test, because that outcome still gives the caller the new
  // datastring, only without a file.
  if (!handOut(edited.datastring, datastring)) throw std::bad_alloc();
  if (edited.result.kind == ModeKind::kUnplaced) {
    set.error_console = edited.result.text;
    std::string text = edited.result.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    *file = nullptr;
    *size = 0;
    return fail(set.error, POLLDECK_UNPLACED, text);
  }
  // The edited bytes go out as they are, without dosFileBytes, since converting line ends would
  // alter parts of the message that the edit must leave alone.
  if (!handOutFile(edited.file, file, size)) {
    polldeck_free(*datastring);
    throw std::bad_alloc();
  }
  return POLLDECK_OK;
}

}  // namespace

extern "C" {

int polldeck_profile_file(const polldeck_profile* profile, polldeck_style style, char** file,
                          size_t* size) {
  ReportStyle chosen;
  if (!profile || !file || !size || !styleOf(style, chosen)) return POLLDECK_INVALID;
  // A profile has no error string to fill, so guarded cannot serve here and running out of memory
  // is caught directly.
  try {
    if (!handOutFile(dosFileBytes(personReport(profile->profile, chosen)), file, size))
      return POLLDECK_NO_MEMORY;
    return POLLDECK_OK;
  } catch (const std::bad_alloc&) {
    return POLLDECK_NO_MEMORY;
  }
}

const char* polldeck_set_error_console(const polldeck_set* set) {
  // The pointer leads into the set's own string, so a later call that changes that string can make
  // it stale.
  return set ? set->error_console.c_str() : "";
}

int polldeck_set_error_file(const polldeck_set* set, char** file, size_t* size) {
  if (!set || !file || !size) return POLLDECK_INVALID;
  *file = nullptr;
  *size = 0;
  // An empty error_file stands for "no report file", which is why POLLDECK_NOT_FOUND is returned
  // rather than a file of 0 bytes.
  if (set->error_file.empty()) return POLLDECK_NOT_FOUND;
  return handOutFile(set->error_file, file, size) ? POLLDECK_OK : POLLDECK_NO_MEMORY;
}

int polldeck_make_file(polldeck_set* set, const char* number, const int* answers, size_t count,
                       char** datastring, char** file, size_t* size) {
  // NULL answers are accepted with a count of 0, which makes an empty choice list; NULL with a
  // larger count would be read through, so it is refused. polldeck_edit_file keeps the same rule
  // for its message too.
  if (!set || !number || (!answers && count) || !datastring || !file || !size)
    return POLLDECK_INVALID;
  return guarded(set->error, [&] {
    return makeWithFile(*set, number, Choices(answers, answers + count), datastring, file, size);
  });
}

int polldeck_edit_file(polldeck_set* set, const char* message, size_t message_size,
                       const int* answers, size_t count, char** datastring, char** file,
                       size_t* size) {
  if (!set || (!message && message_size) || (!answers && count) || !datastring || !file || !size)
    return POLLDECK_INVALID;
  return guarded(set->error, [&] {
    return editWithFile(*set, bytesOf(message, message_size), Choices(answers, answers + count),
                        datastring, file, size);
  });
}

int polldeck_profile_questions(const polldeck_profile* profile) {
  return profile ? profile->cfg.questions : 0;
}

int polldeck_profile_choice(const polldeck_profile* profile, int q) {
  // Works from the answer characters kept in the profile and its own copy of the questionnaire, so
  // the set is not needed.
  return profile ? choiceHeld(profile->cfg, profile->answers, q) : -1;
}

int polldeck_tally_file(polldeck_tally* tally, polldeck_style style, char** file, size_t* size) {
  ReportStyle chosen;
  if (!tally || !file || !size || !styleOf(style, chosen)) return POLLDECK_INVALID;
  *file = nullptr;
  *size = 0;
  return guarded(tally->error, [&] {
    // The outputs were cleared before this point, so a failed report leaves *file NULL and *size
    // 0.
    ModeResult result = pollReport(tally->poll, chosen);
    // POLL only says that it found nothing: it writes no results then.
    if (int status = statusOf(result, tally->error)) return status;
    if (!handOutFile(dosFileBytes(result.text), file, size)) throw std::bad_alloc();
    // The cast gives this return the same type as the int status returned above; a lambda with two
    // different return types would not compile.
    return static_cast<int>(POLLDECK_OK);
  });
}

long long polldeck_tally_datastrings(const polldeck_tally* tally) {
  // Taken from the running count as it stands, without settling the senders' votes first.
  return tally ? tally->poll.count.datastrings : 0;
}

}  // extern "C"
