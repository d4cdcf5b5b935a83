/*
 * Counts each message before announcing it, so progress reports already include it.
 */
#include "messages/sink.h"

void tellProgress(MessageSink& sink) {
  if (sink.progress) sink.progress(sink.read);
}

void startMessage(MessageSink& sink, const MessageStart& start) {
  ++sink.read.messages;
  if (sink.message) sink.message(start);
  tellProgress(sink);
}
