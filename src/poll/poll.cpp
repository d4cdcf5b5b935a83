#include "poll/poll.h"

#include <ostream>

#include "datastring/locator.h"
#include "datastring/scanner.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "poll/count.h"
#include "poll/results.h"
#include "poll/tally.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "report/report_file.h"

namespace {

[[noreturn]] void failWithMessage(const std::string& message) {
  printErrorLine(message);
  writeError(message);
  cleanExit(1);
}

[[noreturn]] void failMalformed() {
  *con_err << kWrongCfgMessage << '\n' << std::flush;
  cleanExit(20);
}

void countFile(PollCount& count, const CountVote& vote, const std::string& path) {
  FileBlocks in;
  bool piped = path == "-";
  std::string cant_open = format("Can't open \"%s\"...\n", path.c_str());
  if (!(piped ? in.openStandardInput() : in.open(path))) failWithMessage(cant_open);
  in.shrunk_message = cant_open + "\n";
  MarkerScanner scanner;
  scanner.every_line = true;
  for (std::string_view block = in.next(); !block.empty(); block = in.next()) {
    bool more = scanner.feed(block);
    if (!countLines(count, scanner, vote)) failMalformed();
    if (!more) break;
  }
  if (in.failed()) failWithMessage(cant_open);
  MessageScan ignored;
  scanner.finish(ignored);
  if (!countLines(count, scanner, vote)) failMalformed();
}

}  // namespace

void showPoll(const std::string& folder, const std::string& out_path, ReportStyle style,
              const std::vector<std::string>& files) {
  PollCount count;
  CountVote vote = [&](PollTally& tally, const Datastring& datastring) {
    return countVote(tally, folder, datastring);
  };
  for (const std::string& path : files) countFile(count, vote, path);
  if (!count.found) failNotFound();
  writeReport(out_path, pollResults(count.tally, style));
}
