#include "poll/count.h"

#include "datastring/locator.h"

bool countLines(PollCount& count, MarkerScanner& scanner, const CountVote& vote) {
  for (const MarkerScanner::Line& line : scanner.lines) {
    Datastring datastring;
    if (!datastringOfLine(line.format, line.text, datastring)) continue;
    count.found = true;
    ++count.datastrings;
    count.tally.plain_votes = true;
    if (firstTimeSeen(count.voters, datastring) && !vote(count.tally, datastring)) return false;
  }
  scanner.lines.clear();
  return true;
}

bool countMessageText(PollCount& count, std::string_view bytes, const CountVote& vote) {
  MarkerScanner scanner;
  scanner.every_line = true;
  scanner.feed(bytes);
  if (!countLines(count, scanner, vote)) return false;
  MessageScan ignored;
  scanner.finish(ignored);
  return countLines(count, scanner, vote);
}
