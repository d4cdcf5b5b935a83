/*
 * Updates the sink's state and calls its callbacks, passing over empty ones; only a notice then
 * goes elsewhere.
 */
#include "messages/sink.h"

#include "exit.h"

void tellProgress(MessageSink& sink) {
  if (sink.progress) sink.progress(sink.read);
}

void startMessage(MessageSink& sink, const MessageStart& start) {
  // Counted before progress is told, so a fresh sink's first message reports 1.
  ++sink.read.messages;
  if (sink.message) sink.message(start);
  tellProgress(sink);
}

void tellNotice(MessageSink& sink, const std::string& line) {
  if (sink.notice)
    sink.notice(line);
  else
    printErrorLine(line);
}

bool refuseKind(MessageSink& sink, const std::string& why, std::string& failure) {
  sink.refused = true;
  failure = why;
  return false;
}
