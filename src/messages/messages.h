// One way in for messages: a file, standard input or a folder of files
// becomes messages, whatever a file holds. Which kind a file is, its first
// bytes tell (see kinds.h); no mode asks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A message as it starts.
struct MessageStart {
  // Mail's text is what a mail reader shows of it, and its writer is its
  // sender; a plain message's text is the file's bytes, and its writer
  // cannot be told.
  bool mail = false;
  std::string sender;     // the first address in From; empty when there is none
  bool dated = false;     // whether the Date field could be read as a point in time
  std::int64_t date = 0;  // that time, in seconds since 1970 UTC
};

// How far a reading has come: files begun, bytes read from them (as stored,
// before any decoding), messages begun.
struct ReadSoFar {
  long long files = 0;
  unsigned long long bytes = 0;
  long long messages = 0;
};

// Where the messages go, one after another.
struct MessageSink {
  // Called as each message starts, before its text. May be empty.
  std::function<void(const MessageStart&)> message;
  // Takes the next piece of the message's text and returns false to read no
  // more of the file it comes from. A plain message's pieces are its bytes as
  // stored, CRs and Ctrl-Z included; mail's are its visible text.
  std::function<bool(std::string_view)> text;
  // Told whenever read has moved on: as a file or message starts and as each
  // block of a file is read. May be empty.
  std::function<void(const ReadSoFar&)> progress;
  ReadSoFar read;  // kept up to date over every reading into this sink
};

// Hands sink the messages of the file at path, or with standard_input those
// on standard input (path then only names it). False when it cannot be read
// (a folder cannot), with the message that says so in failure.
bool readMessageFile(const std::string& path, bool standard_input, MessageSink& sink,
                     std::string& failure);

// The same for every message under path: "-" is standard input, a folder
// gives every file under it in turn (see walkFolder), each one a file as
// readMessageFile reads it. A file that is gone by the time the walk reaches
// it, as when a mail program has moved it meanwhile, is left out.
bool readMessagesUnder(const std::string& path, MessageSink& sink, std::string& failure);
