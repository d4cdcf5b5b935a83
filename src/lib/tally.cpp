// Counting many messages against a set, as POLL does.
#include "poll/tally.h"

#include <iterator>
#include <memory>
#include <new>

#include "dostext.h"
#include "exit.h"
#include "lib/handles.h"
#include "messages/messages.h"
#include "poll/find.h"

namespace {

// Counts what read hands its sink, as POLL counts its files' messages.
template <typename Read>
int add(polldeck_tally& tally, Read read) {
  // Finder and sink live for one call, while the counts gather in tally.poll, so calls add up.
  MessageFinder finder;
  MessageSink sink;
  readLikeLibrary(sink, tally.notices);
  // The sink has to be tied to the poll before read runs, since read is what feeds it.
  pollThrough(tally.poll, finder, sink);
  std::string failure;
  bool was_read = read(sink, failure);
  // Runs before either failure is looked at, so the finder is closed off after a read that broke
  // down too.
  endMessage(finder);
  // Reset even when the read failed, because messages handed over before the failure may already
  // be counted.
  tally.settled_known = false;
  // A failed read is reported ahead of a malformed questionnaire when both happened.
  if (!was_read) return readingFailed(tally.error, sink.refused, failure);
  if (tally.poll.failed) return fail(tally.error, POLLDECK_MALFORMED, kWrongCfgMessage);
  return POLLDECK_OK;
}

// The questionnaires as the report counts them, the senders' votes in; none
// while there is not memory enough to work them out.
const std::vector<std::string>& numbersOf(const polldeck_tally& tally) {
  // The settled count is worked out once and kept until the next add. It is filled in through a
  // const tally, so even the getters write to it, and calls on one tally must not overlap in
  // different threads.
  if (tally.settled_known) return tally.numbers;
  tally.numbers.clear();
  try {
    settledCount(tally.poll, tally.settled);
    for (const auto& [number, counted] : tally.settled.tally.questionnaires)
      tally.numbers.push_back(number);
    // Set only after the whole list is built. If memory runs out earlier, the flag stays false,
    // the list is emptied, and the next getter tries again; until then the count reads 0.
    tally.settled_known = true;
  } catch (const std::bad_alloc&) {
    tally.numbers.clear();
  }
  return tally.numbers;
}

// Asking numbersOf first is what brings settled up to date. The lookup with at then finds its key,
// because the numbers were copied from that same map. The pointer is good only until the count is
// settled anew.
const QuestionnaireTally* counted(const polldeck_tally* tally, size_t i) {
  if (!tally || i >= numbersOf(*tally).size()) return nullptr;
  return &tally->settled.tally.questionnaires.at(tally->numbers[i]);
}

}  // namespace

extern "C" {

polldeck_tally* polldeck_tally_new(const polldeck_set* set) {
  if (!set) return nullptr;
  try {
    // Held by unique_ptr until release, so the tally is freed if startPoll throws.
    auto made = std::make_unique<polldeck_tally>();
    made->poll = startPoll(set->shelf);
    return made.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void polldeck_tally_free(polldeck_tally* tally) { delete tally; }

const char* polldeck_tally_error(const polldeck_tally* tally) {
  return tally ? tally->error.c_str() : "";
}

const char* polldeck_tally_notices(const polldeck_tally* tally) {
  return tally ? tally->notices.c_str() : "";
}

int polldeck_tally_add(polldeck_tally* tally, const char* message, size_t size) {
  if (!tally || (!message && size)) return POLLDECK_INVALID;
  return guarded(tally->error, [&] {
    return add(*tally, [&](MessageSink& sink, std::string& failure) {
      return readMessageBytes(kGivenMessage, bytesOf(message, size), sink, failure);
    });
  });
}

// The name "-" becomes "./-", which is then looked up as a path like any other.
int polldeck_tally_add_file(polldeck_tally* tally, const char* path) {
  if (!tally || !path) return POLLDECK_INVALID;
  return guarded(tally->error, [&] {
    // A path is a file or a folder here, "-" too: standard input is the caller's.
    std::string under = isStandardStream(path) ? std::string("./") + path : std::string(path);
    return add(*tally, [&](MessageSink& sink, std::string& failure) {
      return readMessagesUnder(under, sink, failure);
    });
  });
}

// The first call after an add does the settling, so it costs more than those that follow.
size_t polldeck_tally_count(const polldeck_tally* tally) {
  return tally ? numbersOf(*tally).size() : 0;
}

// Indexes follow the settled map, so after another add the same i may stand for a different
// questionnaire.
const char* polldeck_tally_number(const polldeck_tally* tally, size_t i) {
  const QuestionnaireTally* t = counted(tally, i);
  return t ? t->number.c_str() : nullptr;
}

// A result of 0 is a real count; -1 means a bad index or a figure outside the enumeration. Leaving
// out a default lets compilers warn when a new figure is not handled.
long long polldeck_tally_figure(const polldeck_tally* tally, size_t i, polldeck_figure figure) {
  const QuestionnaireTally* t = counted(tally, i);
  if (!t) return -1;
  switch (figure) {
    case POLLDECK_WRITERS:
      return t->writers;
    case POLLDECK_REGISTERED:
      return t->registered;
    case POLLDECK_SHORT_VOTES:
      return t->too_short;
    case POLLDECK_TAMPERED_VOTES:
      return t->tampered;
    case POLLDECK_UNKNOWN_VOTES:
      return t->not_found;
  }
  return -1;
}

// The outer size of votes is the number of questions, and each inner size the number of answers to
// one.
int polldeck_tally_questions(const polldeck_tally* tally, size_t i) {
  const QuestionnaireTally* t = counted(tally, i);
  return t ? static_cast<int>(t->votes.size()) : -1;
}

int polldeck_tally_answers(const polldeck_tally* tally, size_t i, int q) {
  const QuestionnaireTally* t = counted(tally, i);
  if (!t || q < 0 || static_cast<std::size_t>(q) >= t->votes.size()) return -1;
  return static_cast<int>(t->votes[static_cast<std::size_t>(q)].size());
}

// The call above gives -1 for a bad tally, i or q, which refuses every a. Once it passes, the
// count is already settled, so counted cannot return null here.
long long polldeck_tally_votes(const polldeck_tally* tally, size_t i, int q, int a) {
  int answers = polldeck_tally_answers(tally, i, q);
  if (a < 0 || a >= answers) return -1;
  return counted(tally, i)->votes[static_cast<std::size_t>(q)][static_cast<std::size_t>(a)];
}

int polldeck_tally_report(polldeck_tally* tally, polldeck_style style, char** text) {
  ReportStyle chosen;
  if (!tally || !text || !styleOf(style, chosen)) return POLLDECK_INVALID;
  return guarded(tally->error, [&] {
    // Works from the poll itself, not from the settled count the getters share, so settled_known
    // plays no part.
    ModeResult result = pollReport(tally->poll, chosen, inUtf8Safe);
    // A nonzero status returns before text is written.
    if (int status = statusOf(result, tally->error)) return status;
    if (!handOut(result.text, text)) throw std::bad_alloc();
    return static_cast<int>(POLLDECK_OK);
  });
}

}  // extern "C"
