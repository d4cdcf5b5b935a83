// Where messages go as they are read: each one's start, its text in pieces,
// and how far the reading has come.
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
  // A message base's messages are read as mail is; their writer is a name
  // and an address (see messages/base.h).
  bool base = false;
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
  // A reader that wants only what comes last (READ's datastring) sets
  // last_first: the messages of a mailbox then come last first, each one whole
  // and as it reads in order (message as it starts, then its text), with no
  // newline added between them, and after each one message_read, when there
  // is one, says whether to go on to the message before it; false ends the
  // reading of the file there. Any other file (plain text, a single mail
  // message, a message base) comes in reading order as always, without a call
  // of message_read: the text handed since the last call, or since the start,
  // is always one stretch of the file in reading order.
  bool last_first = false;
  std::function<bool()> message_read;
  // With last_first, offered the messages of a mailbox before those read so
  // far (see MailSink::read_earlier): the bytes [0, before) of the open file
  // fd, which readOpenMailboxPiece reads.
  std::function<bool(int fd, std::int64_t before, bool& read)> read_earlier;
  // Told the path of each file just before it is opened, the files found in
  // folders among them. May be empty.
  std::function<void(const std::string& path)> opening;
  // Told whenever read has moved on: as a file or message starts and as each
  // block of a file is read. May be empty.
  std::function<void(const ReadSoFar&)> progress;
  ReadSoFar read;  // kept up to date over every reading into this sink
  // The error console heard that mail is read as plain text, as a program
  // without a mail reader does; it hears so once.
  bool told_mail_is_plain = false;
  // Told what the reading has to say beside the messages, a line at a time
  // (a message base read only in part). When empty, the error console hears
  // it, as the program's modes want.
  std::function<void(const std::string& line)> notice;
  // Set by a reader that must not take a file for less than it is (the
  // library): mail that this build has no reader for is then refused, as a
  // compressed file without its decoder and a zip archive without the zip
  // module are, instead of being read as plain text.
  bool refuse_plain_mail = false;
  // Set by the reading when it stopped at a kind of file that this build or
  // this system cannot read; its failure says which.
  bool refused = false;
  // Asked, when set, whether the mail met in a file (its path given) is read
  // as mail, in place of readAsMail (mail/mail.h): a reading on behalf of
  // another process leaves what is said, and how a run ends, to it.
  std::function<bool(const std::string& path)> mail_met;
  // When set, a mailbox that comes as a stream is handed over in pieces of
  // its copy as it is copied, instead of being read (see MailSink::piece).
  std::function<void(int copy, std::int64_t from, std::int64_t to)> mailbox_piece;
  std::function<void(bool all)> mailbox_copied;
  std::int64_t piece_size = 0;
};

// Tells sink how far the reading has come, when it asks.
void tellProgress(MessageSink& sink);

// Tells sink that a message starts, and counts it.
void startMessage(MessageSink& sink, const MessageStart& start);

// Tells sink what the reading has to say (see MessageSink::notice).
void tellNotice(MessageSink& sink, const std::string& line);

// Stops a reading at a kind of file that cannot be read here: sets
// sink.refused and failure to why, and returns false.
bool refuseKind(MessageSink& sink, const std::string& why, std::string& failure);
