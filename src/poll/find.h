// Finding the votes in messages as they are read, before any is counted: in
// plain text every qualifying line, in mail the datastring READ would take.
// POLL counts what is found right away, or, reading in several processes,
// once what was found before it has been counted.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "datastring/locator.h"
#include "datastring/scanner.h"
#include "messages/sink.h"

using FoundLines = std::vector<MarkerScanner::Line>;

// The message being read, searched as its kind says.
struct MessageFinder {
  // Takes the qualifying lines of a plain message that have ended so far.
  std::function<void(FoundLines&)> lines;
  // Told that the message that started with start has ended: for plain text
  // the lines its end closed, for mail what the scan found.
  std::function<void(const MessageStart& start, FoundLines& lines, const MessageScan& scan)> ended;

  MessageStart start;
  MarkerScanner scanner;
  bool open = false;
};

// Ends the message being read, if any.
void endMessage(MessageFinder& finder);

// Ends the message being read and starts the next.
void beginMessage(MessageFinder& finder, const MessageStart& start);

// Takes the next piece of the message's text; false once a Ctrl-Z has ended a
// plain file's text (in mail it ends one message's at most).
bool takeText(MessageFinder& finder, std::string_view text);
