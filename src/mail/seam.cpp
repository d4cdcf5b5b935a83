// Reading mail through the mail module, loaded the first time mail is met.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "blocks.h"
#include "mail/load.h"
#include "mail/mail.h"
#include "mail/mailbox.h"
#include "mail/plain_message.h"
#include "mail/separator.h"
#include "mail/spool.h"

namespace {

// One reading: the sink, and what it threw, which must not pass through the module.
struct Reading {
  MailSink& sink;
  std::exception_ptr failure;
};

void onMessage(void* context, const char* sender, int dated, long long date,
               const char* date_text) {
  Reading& reading = *static_cast<Reading*>(context);
  if (reading.failure) return;
  try {
    MailMessage start;
    start.sender = sender;
    start.dated = dated != 0;
    start.date = date;
    start.date_text = date_text;
    reading.sink.message(start);
  } catch (...) {
    reading.failure = std::current_exception();
  }
}

int onText(void* context, const char* text, std::size_t length) {
  Reading& reading = *static_cast<Reading*>(context);
  if (reading.failure) return 0;
  try {
    return reading.sink.text(std::string_view(text, length)) ? 1 : 0;
  } catch (...) {
    reading.failure = std::current_exception();
    return 0;
  }
}

// One message of the file, read by the module.
bool readWithModule(int fd, std::int64_t start, std::int64_t end, MailSink& sink) {
  // The module is loaded only now. One that was found whole but does not load,
  // or is of another make, fails the reading, which then says why
  // (mailReadingFailure).
  PolldeckReadMail* entry = mailModule().read;
  if (!entry) return false;
  Reading reading{sink, nullptr};
  PolldeckMailSink callbacks{&reading, sink.message ? onMessage : nullptr, onText};
  int result = entry(fd, start, end, &callbacks);
  if (reading.failure) std::rethrow_exception(reading.failure);
  if (result == kMailNoMemory) throw std::bad_alloc();
  return result == kMailRead;
}

// One message of the file: read here when it is plain text that needs no
// decoding, by the module otherwise.
bool readMessageThroughModule(int fd, std::int64_t start, std::int64_t end, MailSink& sink) {
  return readPlainOr(fd, start, end, sink, readWithModule);
}

bool readThroughModule(int fd, MailSink& sink) {
  return readMailboxMessages(fd, sink, readMessageThroughModule);
}

// A separator found this near the end of what has been written so far may not
// be one once the rest is there: the lines after it tell.
constexpr std::int64_t kUnsure = 2 * static_cast<std::int64_t>(kLongestSeparator) + 64;

// Copies first and what source gives after it into copy, handing sink each
// piece of the mailbox as soon as its end is known.
bool copyInPieces(int copy, std::string_view first, BlockSource& source, MailSink& sink) {
  std::int64_t written = 0, from = 0;
  // The next piece ends at the first separator from searched on; none starts
  // between the end wanted and searched.
  std::int64_t searched = sink.piece_size;
  // Gives the pieces whose ends lie in what has been written; all: the copy is whole.
  auto cut = [&](bool all) {
    while (written >= searched + (all ? 0 : kUnsure)) {
      MailboxCutter cutter(copy);
      std::int64_t at = cutter.separatorFrom(searched);
      if (at < 0) return false;
      if (at >= written || (!all && at + kUnsure > written)) {
        searched = std::max(searched, std::min(at, written) - kUnsure);
        if (all) break;
        return true;
      }
      sink.piece(copy, from, at);
      from = at;
      searched = at + sink.piece_size;
    }
    if (all) sink.piece(copy, from, written);
    return true;
  };
  bool copied = writeAll(copy, first);
  written = static_cast<std::int64_t>(first.size());
  for (std::string_view block = source.next(); copied && !block.empty(); block = source.next()) {
    copied = writeAll(copy, block);
    written += static_cast<std::int64_t>(block.size());
    copied = copied && cut(false);
  }
  copied = copied && !source.failed() && cut(true);
  sink.copied(copied);
  return copied;
}

// Copies first and what source gives after it into a temporary file and reads
// the mail from there.
bool readCopied(std::string_view first, BlockSource& source, MailSink& sink) {
  int copy = temporaryFile();
  if (copy < 0) return false;
  if (sink.piece && sink.piece_size > 0 && startsMailbox(first)) {
    bool copied = copyInPieces(copy, first, source, sink);
    ::close(copy);
    return copied;
  }
  bool copied = writeAll(copy, first);
  for (std::string_view block = source.next(); copied && !block.empty(); block = source.next())
    copied = writeAll(copy, block);
  bool read = copied && !source.failed() && readThroughModule(copy, sink);
  ::close(copy);
  return read;
}

}  // namespace

bool readMailText(BlockSource& source, std::string_view first, MailSink& sink) {
  if (!haveMailReader()) return false;
  if (source.seekable_fd >= 0) return readThroughModule(source.seekable_fd, sink);
  return readCopied(first, source, sink);
}

bool mailboxPieces(int fd, std::int64_t piece, std::vector<std::int64_t>& starts) {
  starts.clear();
  if (!haveMailReader() || piece <= 0 || !startsMailbox(fd)) return false;
  MailboxCutter cutter(fd);
  for (std::int64_t at = 0;;) {
    starts.push_back(at);
    std::int64_t next = cutter.separatorFrom(std::max(at + 1, at - at % piece + piece));
    if (next < 0) return false;
    if (next <= at || (cutter.file_end > 0 && next >= cutter.file_end)) return true;
    at = next;
  }
}

bool readMailPiece(int fd, std::int64_t from, std::int64_t to, MailSink& sink) {
  return haveMailReader() && readMailboxPiece(fd, from, to, sink, readMessageThroughModule);
}

bool readMailText(const std::string& path, MailSink& sink) {
  FileBlocks in;
  if (!(path == "-" ? in.openStandardInput() : in.open(path))) return false;
  BlockSource source = blocksOf(in);
  return readMailText(source, {}, sink);
}
