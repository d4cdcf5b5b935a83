#include "poll/poll.h"

#include <ostream>

#include "datastring/locator.h"
#include "datastring/scanner.h"
#include "dostext.h"
#include "exit.h"
#include "messages/folder.h"
#include "messages/messages.h"
#include "own_file.h"
#include "poll/count.h"
#include "poll/find.h"
#include "poll/parallel.h"
#include "poll/progress.h"
#include "poll/results.h"
#include "poll/tally.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "readers/pool.h"
#include "report/report_file.h"
#include "safe_text.h"
#include "terminal.h"

namespace {

// Progress is shown only where a person watches: on a terminal.
Progress progressFor(const std::vector<std::string>& files) {
  Progress progress;
  if (!terminal.error_screen) return progress;
  progress.out = con_err;
  progress.started = Progress::Clock::now();
  progress.files_total = static_cast<long long>(files.size());
  progress.bytes_total = 0;
  for (const std::string& path : files) {
    long long size = isStandardStream(path) ? -1 : regularFileSize(path);
    if (!isStandardStream(path) && size < 0) progress.files_total = -1;
    if (size < 0 || progress.bytes_total < 0)
      progress.bytes_total = -1;
    else
      progress.bytes_total += size;
  }
  return progress;
}

}  // namespace

void showPoll(const std::string& folder, const std::string& out_path, ReportStyle style,
              const std::vector<std::string>& files) {
  // The results must not replace one of the files they are counted from.
  for (const std::string& path : files)
    refuseOutputOverInput(out_path, path, "message file", "POLL");
  Progress progress = progressFor(files);
  PollCount count;
  CountVote vote = [&](PollTally& tally, const Datastring& datastring) {
    if (!tally.questionnaires.count(datastring.number)) {
      // Loading a questionnaire may end the run with a message.
      progress.clear();
      refuseOutputOverInput(out_path, folder + questionnaireFileName(datastring.number),
                            "questionnaire", "POLL");
    }
    // A malformed questionnaire ends the run as soon as a vote names it.
    if (!countVote(tally, folder, datastring)) failMalformed();
    return true;
  };
  MessageSink sink;
  // A folder may hold the results file too.
  if (!isStandardStream(out_path) && regularFileSize(out_path) >= 0)
    sink.opening = [&](const std::string& path) {
      if (!sameFile(out_path, path)) return;
      progress.clear();
      refuseOutputOverInput(out_path, path, "message file", "POLL");
    };
  if (progress.out)
    sink.progress = [&progress](const ReadSoFar& so_far) {
      progress.show(so_far, Progress::Clock::now());
    };
  int readers = readersToUse();
  if (readers > 1) {
    FoundCounter counter{count, vote, sink, progress};
    readInParallel(readers, files, counter);
  } else {
    // In plain text every qualifying line counts, each distinct datastring
    // once; in mail the last datastring, as READ would take it, is its
    // sender's vote.
    MessageFinder finder;
    bool failed = false;  // never set: a failing vote has ended the run
    countThrough(count, vote, failed, finder, sink);
    for (const std::string& path : files) {
      std::string failure;
      if (!readMessagesUnder(path, sink, failure)) {
        progress.clear();
        failWith(failure);
      }
      endMessage(finder);
    }
  }
  progress.clear();
  ModeResult outcome = pollOutcome(
      count, vote, style, isStandardStream(out_path) ? consoleText : safeText, terminal.charset);
  if (outcome.kind == ModeKind::kNotFound) failNotFound();
  if (!isStandardStream(out_path))
    refuseAForeignFile(out_path, notPolldecksFileMessage(out_path, "POLL"));
  replaceReport(out_path, outcome.text);
}
