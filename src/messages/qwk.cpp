#include "messages/qwk.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kBlock = 128;
constexpr char kLineEnd = '\xe3';
constexpr char kActive = '\xe1';
constexpr char kKilled = '\xe2';

// The number that width characters at p give, blanks around it allowed;
// false when they are no number.
bool numberField(const char* p, std::size_t width, unsigned long& value) {
  std::string_view text(p, width);
  std::size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) return false;
  text = text.substr(from, text.find_last_not_of(' ') + 1 - from);
  if (text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// The date "MM-DD-YY" and the time "HH:MM" of a header.
bool headerDate(const char* h, std::int64_t& seconds) {
  auto two = [h](std::size_t at) {
    char a = h[at], b = h[at + 1];
    return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
  };
  if (h[10] != '-' || h[13] != '-' || h[18] != ':') return false;
  int month = two(8), day = two(11), year = two(14), hour = two(16), minute = two(19);
  return month >= 0 && day >= 0 && year >= 0 && hour >= 0 && minute >= 0 &&
         secondsOf(year, month, day, hour, minute, 0, seconds);
}

// A header block: how many blocks the message takes, this one included.
bool headerBlocks(const std::string& block, unsigned long& blocks) {
  char flag = block[122];
  return (flag == kActive || flag == kKilled || flag == ' ') &&
         numberField(block.data() + 116, 6, blocks) && blocks >= 1;
}

std::string trimmed(std::string text) {
  std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  std::size_t from = text.find_first_not_of(' ');
  return from == std::string::npos ? std::string() : text.substr(from);
}

}  // namespace

std::map<unsigned, std::string> qwkConferences(std::string_view control) {
  std::map<unsigned, std::string> conferences;
  std::vector<std::string> lines;
  while (!control.empty() && lines.size() < 11 + 2 * 65536) {
    std::size_t end = control.find('\n');
    std::string line(control.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(trimmed(line));
    control.remove_prefix(end == std::string_view::npos ? control.size() : end + 1);
  }
  // Eleven lines about the board and the reader, the last of them the number
  // of conferences less one; then a number and a name for each.
  for (std::size_t i = 11; i + 1 < lines.size(); i += 2) {
    unsigned long number;
    if (!numberField(lines[i].data(), lines[i].size(), number) || number > 65535) break;
    conferences[static_cast<unsigned>(number)] = lines[i + 1];
  }
  return conferences;
}

void readQwkMessages(NextBlock next, const std::map<unsigned, std::string>& conferences,
                     const BaseSink& sink, BaseReading& reading) {
  ByteCursor in(std::move(next));
  std::string block;
  if (!in.skip(kBlock)) return;
  BaseText shown(sink, reading);
  bool lost = false;  // the blocks read are no message's, since a damaged header
  while (!reading.stopped && !in.atEnd()) {
    block.clear();
    if (!in.take(kBlock, block)) {
      if (!lost) ++reading.skipped;  // cut short inside a header
      return;
    }
    unsigned long blocks;
    if (!headerBlocks(block, blocks)) {
      if (!lost) ++reading.skipped;
      lost = true;
      continue;
    }
    lost = false;
    std::uint64_t text_length = static_cast<std::uint64_t>(blocks - 1) * kBlock;
    if (block[122] == kKilled) {
      if (!in.skip(text_length)) return;
      continue;
    }
    const char* h = block.data();
    BaseMessage message;
    message.writer = writerOf(trimmed(std::string(h + 46, 25)), {});
    message.dated = headerDate(h, message.date);
    unsigned conference = le16(h + 123);
    auto named = conferences.find(conference);
    message.area = named != conferences.end() ? named->second : std::to_string(conference);
    shown.begin(message, false, true);
    std::string piece;
    bool whole = true;
    for (std::uint64_t left = text_length; left > 0 && whole && !reading.stopped;) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, 64 * kBlock));
      piece.clear();
      whole = in.take(n, piece);
      left -= n;
      for (char& c : piece)
        if (c == kLineEnd) c = '\r';
      shown.feed(piece);
    }
    if (reading.stopped) return;
    if (!whole) return shown.cut();
    shown.finish();
  }
}
