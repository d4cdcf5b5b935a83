// Counting the votes in messages one after another, from files or from
// messages held in memory: in plain message text every distinct datastring is
// one writer.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "datastring/datastring.h"
#include "datastring/scanner.h"
#include "messages/sink.h"
#include "outcome.h"
#include "poll/find.h"
#include "poll/tally.h"
#include "report/style.h"
#include "safe_text.h"

struct PollCount {
  PollTally tally;
  Voters voters;
  bool found = false;         // some message held a datastring
  long long datastrings = 0;  // every one met, a writer's repeated ones too
};

// Counts one writer's datastring into the tally; false when the header of the
// questionnaire it names is malformed.
using CountVote = std::function<bool(PollTally&, const Datastring&)>;

// Counts the qualifying lines scanner (which keeps every line) has finished so
// far and takes them out of it. False as soon as vote fails; the lines after
// that one stay uncounted.
bool countLines(PollCount& count, MarkerScanner& scanner, const CountVote& vote);

// The same for lines already taken out of a scanner; they are taken out of
// lines too.
bool countLines(PollCount& count, std::vector<MarkerScanner::Line>& lines, const CountVote& vote);

// Counts what a message gave as it ended: for plain text the qualifying lines
// its end closed, for mail the datastring of its scan (as countMailVote).
// False as countLines.
bool countMessageEnd(PollCount& count, const MessageStart& start,
                     std::vector<MarkerScanner::Line>& lines, const MessageScan& scan,
                     const CountVote& vote);

// Counts a whole message held in memory, bytes as a file stores them. False
// as countLines.
bool countMessageText(PollCount& count, std::string_view bytes, const CountVote& vote);

// Counts the datastring a mail message gives (its last one, as READ takes it):
// its sender's vote, held until all messages are read (see
// countSenderVotes); date is the message's, seconds since 1970, 0 when
// unknown; base when the message comes from a message base, whose writers
// count as senders do. A message without a sender counts as a plain
// message's string does. False as countLines.
bool countMailVote(PollCount& count, const std::string& sender, long long date, bool base,
                   const Datastring& datastring, const CountVote& vote);

// Counts each sender's vote: their latest message's, known only once all are
// read. False as soon as vote fails.
bool countSenderVotes(PollCount& count, const CountVote& vote);

// Counts the messages a reading hands sink (see messages/messages.h) into
// count: in plain text every qualifying line, in mail the last datastring as
// its sender's vote. Sets sink's message and text, which go through finder;
// both must outlive the reading, after which endMessage(finder) counts the
// last message. Once a vote fails, failed is set, nothing more is counted and
// the reading is told to stop.
void countThrough(PollCount& count, const CountVote& vote, bool& failed, MessageFinder& finder,
                  MessageSink& sink);

// What POLL ends with once every message is counted: the results in style
// (see pollResults; shown and charset as it takes them) with each sender's
// vote in, or not found when no message held a datastring, or malformed when
// a sender's vote names a questionnaire whose header is malformed.
ModeResult pollOutcome(PollCount& count, const CountVote& vote, ReportStyle style, TextRule shown,
                       const std::string& charset);
