// What a reader of POLL's messages found in one file or piece of a mailbox,
// written down as bytes in the order it happened, and counted from them
// later, in the order a single reading meets it: how a reading on behalf of
// POLL in another process hands its findings back.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "messages/sink.h"
#include "poll/count.h"
#include "poll/find.h"
#include "poll/progress.h"

// Writes down everything a reading tells a sink made by sinkOf.
struct FoundRecorder {
  std::string records;
  // What the reading said on the error console, when it was given this to
  // say it in: written down in its place as the next record is.
  std::ostringstream* said = nullptr;
  ReadSoFar told;  // how far the reading had come at the last record
  // When set, takes each record as soon as it is written, instead of records.
  std::function<void(std::string_view record)> pass_on;

  void noteOpening(const std::string& path);
  void noteProgress(const ReadSoFar& so_far);
  void mailMet(const std::string& path);
  void noteStart(const MessageStart& start);
  void noteLines(FoundLines& lines);
  void noteEnd(FoundLines& lines, const MessageScan& scan);
  void failed(const std::string& failure);
  // Written down by POLL itself, not by a reading: one of its paths has been
  // read to its end.
  void pathEnded();
  // What follows comes from a piece of the copy of stream number stream.
  void fromStream(std::int64_t stream);

  void tag(char tag);
  void written();
};

// A sink for a reading whose findings go to recorder (with finder, which it
// feeds), whether mail is read as mail told by mailIsRead.
MessageSink recordingSink(FoundRecorder& recorder, MessageFinder& finder);

// Counts the findings of a reading in the order they were written down, as
// POLL would count them reading the files itself; one run's readings are
// counted one after another through the same FoundCounter.
struct FoundCounter {
  FoundCounter(PollCount& c, const CountVote& v, MessageSink& s, Progress& p)
      : count(c), vote(v), sink(s), progress(p) {}

  PollCount& count;
  const CountVote& vote;
  MessageSink& sink;  // its opening, progress, read and told_mail_is_plain
  Progress& progress;

  // The last message so far, which the next one's start or its path's end
  // counts: for plain text the lines its end closed, for mail its scan.
  bool held = false;
  MessageStart held_start;
  FoundLines held_lines;
  MessageScan held_scan;
  MessageStart current;
  // Notices of modules passed over, said once per run as a single reading
  // says them.
  std::set<std::string> notices;
  // What loading the mail module said before mail was met (as a mailbox was
  // cut into pieces), told where a single reading would have loaded it: as
  // mail is first met.
  std::string mail_notice;
  // Streams whose copy failed: what their pieces found is not counted, as
  // nothing of such a stream is counted by a single reading.
  std::set<std::int64_t> failed_streams;

  // Counts records; ends the run as a single reading would have ended it.
  void countRecords(std::string_view records);
  void countHeld();
  void say(const std::string& said);
};
