#include "poll/poll.h"

#include <ostream>

#include "datastring/locator.h"
#include "datastring/scanner.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "poll/results.h"
#include "poll/tally.h"
#include "polldeck.h"
#include "report/report_file.h"

namespace {

[[noreturn]] void failWithMessage(const std::string& message) {
  printErrorLine(message);
  writeError(message);
  cleanExit(1);
}

[[noreturn]] void failMalformed() {
  *con_err << "Wrong CFG file!\n" << std::flush;
  cleanExit(20);
}

struct Poll {
  std::string folder;
  PollTally tally;
  Voters voters;
  bool found = false;
};

// The lines the scanner has finished so far: in plain message files every
// distinct datastring is one vote.
void countLines(Poll& poll, MarkerScanner& scanner) {
  for (const MarkerScanner::Line& line : scanner.lines) {
    Datastring datastring;
    if (!datastringOfLine(line.format, line.text, datastring)) continue;
    poll.found = true;
    poll.tally.plain_votes = true;
    if (firstTimeSeen(poll.voters, datastring) && !countVote(poll.tally, poll.folder, datastring))
      failMalformed();
  }
  scanner.lines.clear();
}

void countFile(Poll& poll, const std::string& path) {
  FileBlocks in;
  bool piped = path == "-";
  std::string cant_open = format("Can't open \"%s\"...\n", path.c_str());
  if (!(piped ? in.openStandardInput() : in.open(path))) failWithMessage(cant_open);
  in.shrunk_message = cant_open + "\n";
  MarkerScanner scanner;
  scanner.every_line = true;
  for (std::string_view block = in.next(); !block.empty(); block = in.next()) {
    bool more = scanner.feed(block);
    countLines(poll, scanner);
    if (!more) break;
  }
  if (in.failed()) failWithMessage(cant_open);
  MessageScan ignored;
  scanner.finish(ignored);
  countLines(poll, scanner);
}

}  // namespace

void showPoll(const std::string& folder, const std::string& out_path, ReportStyle style,
              const std::vector<std::string>& files) {
  Poll poll;
  poll.folder = folder;
  for (const std::string& path : files) countFile(poll, path);
  if (!poll.found) failNotFound();
  writeReport(out_path, pollResults(poll.tally, style));
}
