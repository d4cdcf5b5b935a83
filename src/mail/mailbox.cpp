#include "mail/mailbox.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "mail/mail.h"
#include "mail/mailbox_platform.h"
#include "mail/separator.h"

namespace {

// How much of the file is searched at a time.
constexpr std::size_t kBlock = std::size_t{1} << 16;
// Where a separator line may start: right after a line end.
constexpr std::string_view kLineFrom = "\nFrom ";
// A separator line and the start of the line after it: enough to tell a
// header field there by its name, which is shorter than a line of mail.
constexpr std::size_t kSeparatorAndField = 2 * kLongestSeparator + 2;

typedef unsigned char Bytes16 __attribute__((vector_size(16)));

// Where the first line end followed by "From " stands in s[at, n), or n. Line
// ends and capital Fs are both common in mail (base64 is full of them), the
// pair of them is not, so sixteen places at a time are tested for it.
std::size_t lineFrom(const char* s, std::size_t at, std::size_t n) {
  if (n < kLineFrom.size()) return n;
  std::size_t last = n - kLineFrom.size();  // the last place the line end may stand
  for (; at <= last; ++at) {
    if (at + 16 <= last) {
      Bytes16 here, next;
      std::memcpy(&here, s + at, sizeof here);
      std::memcpy(&next, s + at + 1, sizeof next);
      auto pairs = (here == '\n') & (next == 'F');
      std::uint64_t words[2];
      std::memcpy(words, &pairs, sizeof words);
      if ((words[0] | words[1]) == 0) {
        at += 15;
        continue;
      }
    }
    if (s[at] == '\n' && std::memcmp(s + at, kLineFrom.data(), kLineFrom.size()) == 0) return at;
  }
  return n;
}

// Where the last line end followed by "From " stands in s[0, to) (that
// "From " lying in s[0, n)), or n; lineFrom searching back.
std::size_t lineFromBefore(const char* s, std::size_t to, std::size_t n) {
  if (n < kLineFrom.size()) return n;
  to = std::min(to, n - kLineFrom.size() + 1);
  while (to > 0) {
    // The sixteen places before to, each with the byte after it, which
    // stands in s since to is at most the last place plus one.
    if (to >= 16) {
      Bytes16 here, next;
      std::memcpy(&here, s + to - 16, sizeof here);
      std::memcpy(&next, s + to - 15, sizeof next);
      auto pairs = (here == '\n') & (next == 'F');
      std::uint64_t words[2];
      std::memcpy(words, &pairs, sizeof words);
      if ((words[0] | words[1]) == 0) {
        to -= 16;
        continue;
      }
    }
    --to;
    if (s[to] == '\n' && std::memcmp(s + to, kLineFrom.data(), kLineFrom.size()) == 0) return to;
  }
  return n;
}

// The size of the file the cutter reads; -1 when it cannot be told.
std::int64_t sizeOf(const MailboxCutter& cutter) {
  if (cutter.in_memory) return static_cast<std::int64_t>(cutter.memory.size());
  struct stat status;
  if (::fstat(cutter.fd, &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

// readMailboxMessages for a sink that wants the messages last first.
bool readMailboxLastFirst(int fd, MailSink& each, const MailSink& sink, ReadMailMessage read,
                          const bool& stopped) {
  // One message at a time keeps the cost to the messages that are needed; a
  // reader of many at once would take a run of them from the cutter here.
  MailboxCutterFromEnd messages(fd);
  std::int64_t start = 0, end = 0;
  while (messages.previous(start, end)) {
    if (!read(fd, start, end, each)) return false;
    if (stopped || (sink.message_read && !sink.message_read())) return true;
    bool earlier_read = false;
    if (!messages.done && sink.read_earlier &&
        sink.read_earlier(fd, messages.before + 1, earlier_read))
      return earlier_read;
  }
  return !messages.failed();
}

}  // namespace

std::int64_t findSeparatorBefore(MailboxCutter& cutter, std::int64_t before) {
  while (before > 0) {
    // A block holds the "From " of each line end searched in it.
    std::int64_t to = before + static_cast<std::int64_t>(kLineFrom.size()) - 1;
    std::int64_t from = cutter.block_from;
    // Messages are mostly far shorter than a block: the block that held the
    // separator of the message after this one mostly holds this one's too.
    if (before <= from ||
        (to > from + static_cast<std::int64_t>(cutter.block.size()) && !cutter.block_ends_file)) {
      from = std::max<std::int64_t>(0, to - static_cast<std::int64_t>(kBlock));
      cutter.read(from, static_cast<std::size_t>(to - from), cutter.block);
      if (cutter.failed) return -1;
      cutter.block_from = from;
      cutter.block_ends_file = cutter.block.size() < static_cast<std::size_t>(to - from);
    }
    const char* s = cutter.block.data();
    std::size_t n = cutter.block.size();
    for (std::size_t i = static_cast<std::size_t>(before - from);;) {
      i = lineFromBefore(s, i, n);
      if (i == n) break;
      std::int64_t newline = from + static_cast<std::int64_t>(i);
      if (cutter.separatorAt(newline)) return newline;
      if (cutter.failed) return -1;
    }
    before = from;
  }
  return -1;
}

bool MailboxCutterFromEnd::previous(std::int64_t& start, std::int64_t& end) {
  if (done || cutter.failed) return false;
  if (!started) {
    started = true;
    before = until = sizeOf(cutter);
    if (before < 0) {
      cutter.failed = true;
      return false;
    }
  }
  std::int64_t newline = findSeparatorBefore(cutter, before);
  if (cutter.failed) return false;
  bool cr = newline >= 0 && cutter.cr_before;
  std::int64_t line_start = newline + 1;
  std::string_view line = cutter.bytes(line_start, kLongestSeparator + 1);
  if (cutter.failed) return false;
  std::size_t line_end = line.find('\n');
  // A file that ends in the separator line ends with an empty message.
  start = line_start + static_cast<std::int64_t>(line_end == std::string_view::npos ? line.size()
                                                                                    : line_end + 1);
  end = std::max(start, until);
  done = line_start == 0;
  before = newline;
  until = newline - (cr ? 1 : 0);
  return true;
}

bool startsMailbox(int fd) {
  MailboxCutter cutter(fd);
  std::string start;
  cutter.read(0, kLongestSeparator + 1, start);
  std::size_t end = start.find('\n');
  return end != std::string::npos && isMboxSeparator(std::string_view(start).substr(0, end));
}

bool startsMailbox(std::string_view bytes) {
  MailboxCutter cutter(bytes);
  std::string start;
  cutter.read(0, kLongestSeparator + 1, start);
  std::size_t end = start.find('\n');
  return end != std::string::npos && isMboxSeparator(std::string_view(start).substr(0, end));
}

void MailboxCutter::read(std::int64_t from, std::size_t n, std::string& out) {
  if (in_memory) {
    std::size_t at = std::min(memory.size(), static_cast<std::size_t>(from));
    out.assign(memory.substr(at, n));
    return;
  }
  // The buffers are used again and again, so growing them clears only once.
  out.resize(n);
  out.resize(readFileAt(fd, from, out.data(), n, failed));
}

std::string_view MailboxCutter::bytes(std::int64_t from, std::size_t n) {
  // The block holds them when they lie in it, or it ends the file.
  std::int64_t block_end = block_from + static_cast<std::int64_t>(block.size());
  if (from >= block_from && from <= block_end &&
      (from + static_cast<std::int64_t>(n) <= block_end || block_ends_file))
    return std::string_view(block).substr(static_cast<std::size_t>(from - block_from), n);
  read(from, n, around);
  return around;
}

bool MailboxCutter::next(std::int64_t& start, std::int64_t& end) {
  if (done || failed || (stop >= 0 && at >= stop)) return false;
  std::string_view line = bytes(at, kLongestSeparator + 1);
  std::size_t line_end = line.find('\n');
  if (failed) return false;
  if (line_end == std::string_view::npos) {
    // The file ends in the separator line: the message is empty.
    start = end = at + static_cast<std::int64_t>(line.size());
    done = true;
    return true;
  }
  start = at + static_cast<std::int64_t>(line_end) + 1;
  // A separator may follow right after this one: the message is empty then.
  std::int64_t newline = findSeparator(start - 1);
  if (failed) return false;
  if (newline < 0) {
    end = at = std::max(start, file_end);
    done = true;
    return true;
  }
  end = std::max(start, newline - (cr_before ? 1 : 0));
  at = newline + 1;
  return true;
}

std::int64_t MailboxCutter::findSeparator(std::int64_t from) {
  for (;;) {
    // Most messages are far shorter than a block: the next one is searched
    // in the block that held the end of this one.
    if (from < block_from || from + static_cast<std::int64_t>(kLineFrom.size()) >
                                 block_from + static_cast<std::int64_t>(block.size())) {
      read(from, kBlock, block);
      block_from = from;
      block_ends_file = block.size() < kBlock;
      if (failed) return -1;
    }
    const char* s = block.data();
    std::size_t n = block.size();
    for (std::size_t i = static_cast<std::size_t>(from - block_from);;) {
      i = lineFrom(s, i, n);
      if (i == n) break;
      std::int64_t newline = block_from + static_cast<std::int64_t>(i);
      if (separatorAt(newline)) return newline;
      if (failed) return -1;
      ++i;
    }
    if (n < kBlock) {
      file_end = block_from + static_cast<std::int64_t>(n);
      return -1;
    }
    // The next block starts where a line start that this one cut short does.
    from = block_from + static_cast<std::int64_t>(n - (kLineFrom.size() - 1));
  }
}

std::int64_t MailboxCutter::separatorFrom(std::int64_t from) {
  if (from <= 0) return 0;
  std::int64_t newline = findSeparator(from - 1);
  if (failed) return -1;
  return newline < 0 ? file_end : newline + 1;
}

bool MailboxCutter::separatorAt(std::int64_t newline) {
  std::int64_t before = std::min<std::int64_t>(newline, 2);
  std::string_view text =
      bytes(newline - before, static_cast<std::size_t>(before) + 1 + kSeparatorAndField);
  // The line end found is gone: the file was cut shorter while it was read.
  if (text.size() <= static_cast<std::size_t>(before) ||
      text[static_cast<std::size_t>(before)] != '\n') {
    failed = true;
    return false;
  }
  std::string_view ahead = text.substr(static_cast<std::size_t>(before));  // from the newline on
  cr_before = before > 0 && text[static_cast<std::size_t>(before) - 1] == '\r';
  // The line that ends at newline is empty when a line end stands right before it.
  bool after_empty_line = newline == 0 || text[static_cast<std::size_t>(before) - 1] == '\n' ||
                          (cr_before && before == 2 && text[0] == '\n');
  std::string_view line = ahead.substr(1);
  std::size_t line_end = line.find('\n');
  if (line_end == std::string_view::npos && line.size() > kLongestSeparator) return false;
  if (!isMboxSeparator(line.substr(0, line_end))) return false;
  if (after_empty_line) return true;
  return line_end != std::string_view::npos && startsHeaderField(line.substr(line_end + 1));
}

namespace {

// What a reading hands sink between messages: a newline where the text of one
// does not end with one, so that their lines do not run together; once sink
// asks to stop, nothing more.
struct Between {
  explicit Between(MailSink& sink) {
    each.message = sink.message;
    each.text = [this, &sink](std::string_view text) {
      if (text.empty()) return true;
      line_open = text.back() != '\n';
      if (!sink.text(text)) stopped = true;
      return !stopped;
    };
  }
  Between(const Between&) = delete;
  Between& operator=(const Between&) = delete;

  bool line_open = false;
  bool stopped = false;
  MailSink each;
};

}  // namespace

bool readMailboxMessages(int fd, MailSink& sink, ReadMailMessage read) {
  Between between(sink);
  if (!startsMailbox(fd)) return read(fd, 0, -1, between.each);
  if (sink.last_first) return readMailboxLastFirst(fd, between.each, sink, read, between.stopped);
  return readMailboxPiece(fd, 0, -1, sink, read);
}

bool readMailboxPiece(int fd, std::int64_t from, std::int64_t to, MailSink& sink,
                      ReadMailMessage read) {
  Between between(sink);
  // GMime would cut a mailbox at every line that starts with "From ";
  // only a separator line starts a message.
  MailboxCutter cutter(fd);
  cutter.at = from;
  cutter.stop = to;
  std::int64_t start = 0, end = 0;
  while (!between.stopped && cutter.next(start, end)) {
    if (sink.last_first) {
      // Each message whole, told by message_read, as a reading last first
      // hands them.
      if (!read(fd, start, end, between.each)) return false;
      if (sink.message_read && !sink.message_read()) return true;
      continue;
    }
    if (between.line_open && !between.each.text("\n")) break;
    if (!read(fd, start, end, between.each)) return false;
  }
  return !cutter.failed;
}
