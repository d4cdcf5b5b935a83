// Cutting a mailbox (mbox) into its messages, so that each one is parsed as a
// message of its own, read by its own header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct MailSink;

// True when the file fd starts with an mbox separator line.
bool startsMailbox(int fd);
// The same for a mailbox held in memory.
bool startsMailbox(std::string_view bytes);

// The messages of the mailbox in the file fd, one after another. A message
// ends right before the next separator line (the line end before that
// belongs to the separator): a "From " line with a separator's shape that
// starts the file, follows an empty line or is followed by a header field.
// Any other line, "From " or not, is part of the message it stands in. Holds
// a block of the file and a few lines at a time, however large it is.
struct MailboxCutter {
  explicit MailboxCutter(int file) : fd(file) {}
  // A mailbox held in memory (as on the browser page): bytes stay valid while
  // it cuts.
  explicit MailboxCutter(std::string_view bytes) : fd(-1), memory(bytes), in_memory(true) {}

  // The next message's bytes [start, end) after its separator line; false
  // when there is none left or the file cannot be read.
  bool next(std::int64_t& start, std::int64_t& end);
  bool failed = false;
  // Where a piece of the mailbox ends: next gives no message whose separator
  // line starts there or later; -1 for the whole file.
  std::int64_t stop = -1;

  // Where the first separator line at or after from starts; the file's end
  // when none does, -1 when the file cannot be read. Pieces of a mailbox cut
  // there hold whole messages, each exactly as a reading from the start cuts it.
  std::int64_t separatorFrom(std::int64_t from);

  // The bytes [from, from + n) of the file into out, fewer at its end.
  void read(std::int64_t from, std::size_t n, std::string& out);
  // The same, from the block when it holds them; valid until the next call.
  std::string_view bytes(std::int64_t from, std::size_t n);

  int fd;
  std::string_view memory;
  bool in_memory = false;
  std::int64_t at = 0;  // where the next separator line starts
  bool done = false;
  std::string block;            // a block of the file being searched
  std::int64_t block_from = 0;  // where it starts in the file
  bool block_ends_file = false;
  std::string around;         // the lines around a place that may start a message
  bool cr_before = false;     // a CR stands before the line end that separatorAt saw
  std::int64_t file_end = 0;  // known once findSeparator has met it

  // The first line end at or after from that a separator line follows; -1
  // when there is none.
  std::int64_t findSeparator(std::int64_t from);
  bool separatorAt(std::int64_t newline);
};

// The line end that the last separator line starting before `before` follows,
// searched from there back to the file's start with cutter's block and told
// by the rules cutter.next uses (cutter.cr_before then says whether a CR
// stands before that line end); -1 when there is none, the first message's
// separator line starting the file. This is what finds the last message of a
// mailbox without reading the messages before it.
std::int64_t findSeparatorBefore(MailboxCutter& cutter, std::int64_t before);

// The messages MailboxCutter gives, with the same bytes, but last first, each
// found by findSeparatorBefore without reading the ones before it. A reader
// that parses many messages at once (on several cores) can take a run of them
// from here and hand on their text in this order.
struct MailboxCutterFromEnd {
  explicit MailboxCutterFromEnd(int file) : cutter(file) {}

  // The message before the one given last, at first the file's last message:
  // its bytes [start, end) after its separator line. False once the first
  // message has been given, or when the file cannot be read.
  bool previous(std::int64_t& start, std::int64_t& end);
  bool failed() const { return cutter.failed; }

  MailboxCutter cutter;
  bool started = false;
  bool done = false;
  std::int64_t before = 0;  // the line end before the separator line given last
  std::int64_t until = 0;   // where the message before that line ends
};

// The file fd opened anew, with a place to read from of its own (the mail
// reader moves it), even when the file has no name left; -1 when it cannot be.
int openAgain(int fd);
// Whether it can be.
bool opensAgain(int fd);

// Reads one message of a file, its bytes [start, end) (to the file's end when
// end is -1), into sink; false when the file cannot be read.
using ReadMailMessage = bool (*)(int fd, std::int64_t start, std::int64_t end, MailSink& sink);

// Hands sink the mail in the seekable file fd, message by message through
// read: a mailbox when the file starts with a separator line, one message
// otherwise. A newline stands between messages where the text of one does not
// end with one, so that their lines do not run together; once sink asks to
// stop, no further message is read. False when fd cannot be read.
//
// With sink.last_first a mailbox's messages come last first instead, each one
// whole (its start, then its text in reading order) and with the same bytes as
// in reading order, and after each one sink.message_read says whether to go on
// to the message before it. No newline is added between them then: each
// message's end is told by message_read.
bool readMailboxMessages(int fd, MailSink& sink, ReadMailMessage read);

// The same for one piece of the mailbox in fd: the messages whose separator
// lines start in [from, to), from being where one starts (see separatorFrom).
// Its messages are those a reading of the whole mailbox gives there; with
// sink.last_first they come in reading order but each whole, as a reading
// last first hands them (no newline added, message_read after each).
bool readMailboxPiece(int fd, std::int64_t from, std::int64_t to, MailSink& sink,
                      ReadMailMessage read);
