// Plain text: the whole file is one message, its bytes as they are stored.
#include "messages/file_input.h"

bool readPlainInput(FileInput& in, MessageSink& sink, std::string& failure) {
  startMessage(sink, MessageStart());
  for (std::string_view block = in.first; !block.empty() && sink.text(block);
       block = in.blocks.next()) {
  }
  if (!in.blocks.failed()) return true;
  failure = readFailure(in);
  return false;
}
