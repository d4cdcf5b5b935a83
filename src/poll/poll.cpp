#include "poll/poll.h"

#include <ostream>

#include "datastring/locator.h"
#include "datastring/scanner.h"
#include "dostext.h"
#include "exit.h"
#include "mail/mail.h"
#include "poll/count.h"
#include "poll/results.h"
#include "poll/tally.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "report/report_file.h"
#include "safe_text.h"
#include "terminal.h"

namespace {

// One message of a mail file as it is read: its sender, and its text searched
// as READ searches a message.
struct MailCount {
  PollCount& count;
  const CountVote& vote;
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
  PollCount& count = mail.count;
  count.found = true;
  if (mail.message.sender.empty()) {
    count.tally.plain_votes = true;
    if (firstTimeSeen(count.voters, datastring) && !mail.vote(count.tally, datastring))
      failMalformed();
    return;
  }
  count.tally.mail_votes = true;
  offerMailVote(count.voters, voterOf(mail.message.sender),
                mail.message.dated ? mail.message.date : 0, datastring);
}

void countMail(PollCount& count, const CountVote& vote, FileBlocks& in, std::string_view first,
               const std::string& cant_open) {
  MailCount mail{count, vote, {}, {}, false};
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
  if (!readMailText(in, first, sink)) failWith(cant_open);
  endMessage(mail);
}

// told tells whether the run said already that it reads mail as plain text.
void countFile(PollCount& count, const CountVote& vote, const std::string& path, bool& told) {
  FileBlocks in;
  std::string cant_open = cantOpenMessage(path);
  if (!(isStandardStream(path) ? in.openStandardInput() : in.open(path))) failWith(cant_open);
  in.shrunk_message = cant_open + "\n";
  std::string_view block = in.next();
  // Mail counts one vote per sender, from the text its reader shows.
  if (isMail(in, block) && readAsMail(path, told))
    return countMail(count, vote, in, block, cant_open);
  MarkerScanner scanner;
  scanner.every_line = true;
  for (; !block.empty(); block = in.next()) {
    bool more = scanner.feed(block);
    if (!countLines(count, scanner, vote)) failMalformed();
    if (!more) break;
  }
  if (in.failed()) failWith(cant_open);
  MessageScan ignored;
  scanner.finish(ignored);
  if (!countLines(count, scanner, vote)) failMalformed();
}

}  // namespace

void showPoll(const std::string& folder, const std::string& out_path, ReportStyle style,
              const std::vector<std::string>& files) {
  // The results must not replace one of the files they are counted from.
  for (const std::string& path : files)
    refuseOutputOverInput(out_path, path, "message file", "POLL");
  PollCount count;
  CountVote vote = [&](PollTally& tally, const Datastring& datastring) {
    if (!tally.questionnaires.count(datastring.number))
      refuseOutputOverInput(out_path, folder + questionnaireFileName(datastring.number),
                            "questionnaire", "POLL");
    return countVote(tally, folder, datastring);
  };
  bool told = false;
  for (const std::string& path : files) countFile(count, vote, path, told);
  if (!count.found) failNotFound();
  // Each sender's latest message gives their vote, known only once all are read.
  for (const auto& [sender, held] : count.voters.by_sender)
    if (!vote(count.tally, held.datastring)) failMalformed();
  replaceReport(out_path, pollResults(count.tally, style,
                                      isStandardStream(out_path) ? consoleText : safeText));
}
