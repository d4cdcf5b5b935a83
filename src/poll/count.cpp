/*
 * Votes reach the tally by two ways. A datastring in plain text, or in mail without a sender, is
 * voted at once when count.voters has not seen it before; one with a sender is only offered to
 * count.voters and waits for countSenderVotes, which pollOutcome runs before it writes the
 * results. A false from vote travels up through every caller and ends the counting.
 */
#include "poll/count.h"

#include <string>

#include "datastring/locator.h"
#include "poll/results.h"
#include "questionnaire/questionnaire.h"

bool countLines(PollCount& count, MarkerScanner& scanner, const CountVote& vote) {
  return countLines(count, scanner.lines, vote);
}

bool countLines(PollCount& count, std::vector<MarkerScanner::Line>& lines, const CountVote& vote) {
  for (const MarkerScanner::Line& line : lines) {
    Datastring datastring;
    if (!datastringOfLine(line.format, line.text, datastring)) continue;
    count.found = true;
    ++count.datastrings;
    count.tally.plain_votes = true;
    // A repeated datastring has already raised datastrings but casts no vote: the same one on
    // three lines adds 3 there and calls vote once.
    if (firstTimeSeen(count.voters, datastring) && !vote(count.tally, datastring)) return false;
  }
  // Emptied so that the next call on the same scanner, as in countMessageText, does not count
  // these lines again.
  lines.clear();
  return true;
}

bool countMessageEnd(PollCount& count, const MessageStart& start,
                     std::vector<MarkerScanner::Line>& lines, const MessageScan& scan,
                     const CountVote& vote) {
  if (!start.mail) return countLines(count, lines, vote);
  Datastring datastring;
  // Mail without a datastring is no failure, so it gives true and leaves count as it was.
  return !chooseDatastring(scan, datastring) ||
         countMailVote(count, start.sender, start.dated ? start.date : 0, start.base, datastring,
                       vote);
}

bool countMessageText(PollCount& count, std::string_view bytes, const CountVote& vote) {
  MarkerScanner scanner;
  scanner.every_line = true;
  scanner.feed(bytes);
  if (!countLines(count, scanner, vote)) return false;
  MessageScan ignored;
  // Finishing can close a last line that had no line end, hence the second count below.
  scanner.finish(ignored);
  return countLines(count, scanner, vote);
}

namespace {

// Addresses are told apart without regard to case, as mail programs do.
std::string voterOf(const std::string& sender) {
  std::string voter = sender;
  for (char& c : voter)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return voter;
}

}  // namespace

bool countMailVote(PollCount& count, const std::string& sender, long long date, bool base,
                   const Datastring& datastring, const CountVote& vote) {
  count.found = true;
  ++count.datastrings;
  if (sender.empty()) {
    count.tally.plain_votes = true;
    return !firstTimeSeen(count.voters, datastring) || vote(count.tally, datastring);
  }
  (base ? count.tally.base_votes : count.tally.mail_votes) = true;
  offerMailVote(count.voters, voterOf(sender), date, datastring);
  // True even for a malformed questionnaire: vote is not asked until countSenderVotes.
  return true;
}

bool countSenderVotes(PollCount& count, const CountVote& vote) {
  for (const auto& [sender, held] : count.voters.by_sender)
    if (!vote(count.tally, held.datastring)) return false;
  return true;
}

void countThrough(PollCount& count, const CountVote& vote, bool& failed, MessageFinder& finder,
                  MessageSink& sink) {
  // vote is copied into the handlers, while count, failed and finder are held by reference and
  // must live as long as they do.
  finder.lines = [&count, vote, &failed](FoundLines& lines) {
    if (!failed && !countLines(count, lines, vote)) failed = true;
  };
  finder.ended = [&count, vote, &failed](const MessageStart& start, FoundLines& lines,
                                         const MessageScan& scan) {
    if (!failed && !countMessageEnd(count, start, lines, scan, vote)) failed = true;
  };
  sink.message = [&finder](const MessageStart& start) { beginMessage(finder, start); };
  sink.text = [&finder, &failed](std::string_view text) {
    // takeText comes first because it can run finder.lines, which may set failed; the piece that
    // fails then stops the reading itself.
    return takeText(finder, text) && !failed;
  };
}

ModeResult pollOutcome(PollCount& count, const CountVote& vote, ReportStyle style, TextRule shown,
                       const std::string& charset) {
  if (!count.found) return resultOf(notFoundFailure(), true);
  // Must come before pollResults, or the tally would lack the votes of all senders.
  if (!countSenderVotes(count, vote)) return resultOf(malformedFailure(), true);
  return {ModeKind::kResults, pollResults(count.tally, style, shown, charset)};
}
