/*
 * Feeds a message's text to a scanner and hands on what it finds: plain lines after each piece, a
 * mail's scan only at its end. beginMessage ends the message before it, but the last one needs its
 * own endMessage.
 */
#include "poll/find.h"

void endMessage(MessageFinder& finder) {
  if (!finder.open) return;
  finder.open = false;
  MessageScan scan;
  finder.scanner.finish(scan);
  finder.ended(finder.start, finder.scanner.lines, scan);
  finder.scanner.lines.clear();
}

void beginMessage(MessageFinder& finder, const MessageStart& start) {
  endMessage(finder);
  finder.start = start;
  finder.scanner = MarkerScanner();
  finder.scanner.every_line = !start.mail;
  finder.open = true;
}

bool takeText(MessageFinder& finder, std::string_view text) {
  bool more = finder.scanner.feed(text);
  if (finder.start.mail) return true;
  if (!finder.scanner.lines.empty()) finder.lines(finder.scanner.lines);
  finder.scanner.lines.clear();
  return more;
}
