#include "poll/poll.h"

#include <ostream>

#include "datastring/locator.h"
#include "datastring/scanner.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "mail/mail.h"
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

#ifdef POLLDECK_MAIL
// One message of a mail file as it is read: its sender, and its text searched
// as READ searches a message.
struct MailCount {
  Poll& poll;
  MailMessage message;
  MarkerScanner scanner;
  bool open = false;
};

// Addresses are told apart without regard to case, as mail programs do.
std::string voterOf(const std::string& sender) {
  std::string voter = sender;
  for (char& c : voter)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return voter;
}

// The message's vote is its last datastring, as READ would take it; one
// without a sender is counted as a plain message's string is.
void endMessage(MailCount& mail) {
  if (!mail.open) return;
  MessageScan scan;
  mail.scanner.finish(scan);
  mail.scanner = MarkerScanner();
  mail.open = false;
  Datastring datastring;
  if (!chooseDatastring(scan, datastring)) return;
  Poll& poll = mail.poll;
  poll.found = true;
  if (mail.message.sender.empty()) {
    poll.tally.plain_votes = true;
    if (firstTimeSeen(poll.voters, datastring) && !countVote(poll.tally, poll.folder, datastring))
      failMalformed();
    return;
  }
  poll.tally.mail_votes = true;
  offerMailVote(poll.voters, voterOf(mail.message.sender),
                mail.message.dated ? mail.message.date : 0, datastring);
}

void countMail(Poll& poll, FileBlocks& in, std::string_view first, const std::string& cant_open) {
  MailCount mail{poll, {}, {}, false};
  MailSink sink;
  sink.message = [&mail](const MailMessage& message) {
    endMessage(mail);
    mail.message = message;
    mail.open = true;
  };
  sink.text = [&mail](std::string_view text) {
    mail.open = true;
    mail.scanner.feed(text);
    return true;
  };
  if (!readMailText(in, first, sink)) failWithMessage(cant_open);
  endMessage(mail);
}
#endif

void countFile(Poll& poll, const std::string& path) {
  FileBlocks in;
  bool piped = path == "-";
  std::string cant_open = format("Can't open \"%s\"...\n", path.c_str());
  if (!(piped ? in.openStandardInput() : in.open(path))) failWithMessage(cant_open);
  in.shrunk_message = cant_open + "\n";
  std::string_view block = in.next();
#ifdef POLLDECK_MAIL
  // Mail counts one vote per sender, from the text its reader shows.
  if (looksLikeMail(block) && haveMailReader()) return countMail(poll, in, block, cant_open);
#endif
  MarkerScanner scanner;
  scanner.every_line = true;
  for (; !block.empty(); block = in.next()) {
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
  for (const auto& [sender, vote] : poll.voters.by_sender)
    if (!countVote(poll.tally, folder, vote.datastring)) failMalformed();
  writeReport(out_path, pollResults(poll.tally, style));
}
