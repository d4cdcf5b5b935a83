/*
 * Turns the stored bytes of message bases into messages for a sink. ByteCursor walks a stream of
 * blocks, and free functions decode numbers, names, dates and addresses. BaseText needs begin
 * first, then feed for each piece of text, then finish or cut. Inside it, show splits the bytes
 * into lines, decide settles from a line's first bytes whether it shows, and endLine closes it;
 * tell announces the message before flush hands its text on. The BaseReading is shared with the
 * caller, and once its stopped is set nothing more reaches the sink.
 */
#include "messages/base.h"

#include <algorithm>
#include <cstring>

// Only the view is kept, so the bytes themselves must outlive the returned function.
NextBlock blocksOfBytes(std::string_view bytes) {
  return [bytes, given = false]() mutable -> std::string_view {
    if (given) return {};
    given = true;
    return bytes;
  };
}

bool ByteCursor::fill() {
  while (block.empty() && !ended) {
    block = next();
    if (block.empty()) ended = true;
  }
  return !block.empty();
}

bool ByteCursor::atEnd() { return !fill(); }

bool ByteCursor::take(std::size_t n, std::string& into) {
  while (n > 0) {
    if (!fill()) return false;
    std::size_t part = std::min(n, block.size());
    into.append(block.data(), part);
    block.remove_prefix(part);
    offset += part;
    n -= part;
  }
  return true;
}

bool ByteCursor::skip(std::uint64_t n) {
  while (n > 0) {
    if (!fill()) return false;
    std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(n, block.size()));
    block.remove_prefix(part);
    offset += part;
    n -= part;
  }
  return true;
}

bool ByteCursor::untilNul(const std::function<bool(std::string_view)>& piece) {
  for (;;) {
    if (!fill()) return false;
    const void* nul = std::memchr(block.data(), '\0', block.size());
    std::size_t part =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - block.data()) : block.size();
    std::string_view text = block.substr(0, part);
    // The piece is passed over before it is handed on, so block and offset already stand behind it
    // if piece refuses; text still points into the same block.
    block.remove_prefix(part + (nul ? 1 : 0));
    offset += part + (nul ? 1 : 0);
    if (!text.empty() && !piece(text)) {
      stopped = true;
      return false;
    }
    if (nul) return true;
  }
}

bool ByteCursor::takeString(std::size_t limit, std::string& into) {
  std::size_t start = into.size();
  bool whole = untilNul([&](std::string_view text) {
    // One byte beyond limit is let in, which is how too long a string shows: with limit 3, "abcd"
    // gives 4 bytes, the lambda returns false and the reading ends there, with all 4 left in into.
    into.append(text.substr(0, limit + 1 - std::min(limit + 1, into.size() - start)));
    return into.size() - start <= limit;
  });
  stopped = false;
  return whole && into.size() - start <= limit;
}

std::uint16_t le16(const char* p) {
  // Through unsigned char, since a plain char may be signed and a byte from 0x80 up would then
  // fill the high bits. Bytes 34 12 (hex) give 0x1234.
  auto b = [p](int i) { return static_cast<unsigned>(static_cast<unsigned char>(p[i])); };
  return static_cast<std::uint16_t>(b(0) | b(1) << 8);
}

std::uint32_t le32(const char* p) {
  return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}

std::string fieldText(const char* p, std::size_t size) {
  const void* nul = std::memchr(p, '\0', size);
  return std::string(p, nul ? static_cast<const char*>(nul) - p : size);
}

std::string writerOf(std::string_view name, const std::string& address) {
  std::size_t from = name.find_first_not_of(' ');
  name = from == std::string_view::npos ? std::string_view() : name.substr(from);
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  std::string writer(name);
  if (!address.empty()) writer += " (" + address + ")";
  return writer;
}

std::string nodeAddress(unsigned net, unsigned node) {
  return net || node ? std::to_string(net) + "/" + std::to_string(node) : std::string();
}

bool secondsOf(int year, int month, int day, int hour, int minute, int second,
               std::int64_t& seconds) {
  if (year >= 0 && year < 80) year += 2000;
  if (year >= 80 && year < 100) year += 1900;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Second 60, a leap second, passes and comes out as second 0 of the next minute.
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
    return false;
  // Days since 1970 of a date in the proleptic Gregorian calendar, counted
  // from March so that the leap day comes last.
  int y = month <= 2 ? year - 1 : year;
  int era = y / 400;
  int of_era = y - era * 400;
  // March is month 0 here, so January is 10 and February 11 of the year before. For 1 January
  // 1970: y 1969, era 4, of_era 369, of_year 306, of_era_days 135080; then 4 * 146097 + 135080 -
  // 719468 is day 0.
  int of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int of_era_days = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  std::int64_t days = static_cast<std::int64_t>(era) * 146097 + of_era_days - 719468;
  seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

namespace {

// The number of up to width digits at text's start, blanks before it passed
// over; -1 when there is none.
int numberAt(std::string_view& text, std::size_t width) {
  std::size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) return -1;
  text.remove_prefix(from);
  int value = 0;
  std::size_t n = 0;
  // Digits beyond width stay in text for the next call: "0234" at width 2 gives 2 and leaves "34".
  while (n < text.size() && n < width && text[n] >= '0' && text[n] <= '9')
    value = value * 10 + (text[n++] - '0');
  text.remove_prefix(n);
  return n ? value : -1;
}

// Reads three letters in either case, as | 0x20 turns a capital into its small letter, and passes
// over them; gives 1 to 12, or -1 when they name no month.
int monthOf(std::string_view& text) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  std::size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos || text.size() < from + 3) return -1;
  text.remove_prefix(from);
  for (int m = 0; m < 12; ++m) {
    bool same = true;
    for (int i = 0; i < 3; ++i)
      same = same && (text[static_cast<std::size_t>(i)] | 0x20) == kMonths[m][i];
    if (same) {
      text.remove_prefix(3);
      return m + 1;
    }
  }
  return -1;
}

bool passed(std::string_view& text, char c) {
  if (text.empty() || text[0] != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

bool fidoDate(std::string_view field, std::int64_t& seconds) {
  field = field.substr(0, field.find('\0'));
  std::size_t from = field.find_first_not_of(' ');
  if (from == std::string_view::npos) return false;
  field.remove_prefix(from);
  // The second layout begins with the day of the week.
  if (!field.empty() && !(field[0] >= '0' && field[0] <= '9'))
    field.remove_prefix(std::min<std::size_t>(3, field.size()));
  // A missing part comes back as -1 and is refused only at the end. "01 Jan 86  02:34:56" gives 1,
  // 1, 86, 2, 34 and 56, and secondsOf makes the year 1986.
  int day = numberAt(field, 2);
  int month = monthOf(field);
  int year = numberAt(field, 4);
  int hour = numberAt(field, 2);
  if (!passed(field, ':')) return false;
  int minute = numberAt(field, 2);
  int second = passed(field, ':') ? numberAt(field, 2) : 0;
  return day >= 0 && month >= 0 && year >= 0 && hour >= 0 && minute >= 0 && second >= 0 &&
         secondsOf(year, month, day, hour, minute, second, seconds);
}

namespace {

// The address Z:N/F or Z:N/F.P at the start of text, a point .0 and a domain
// after @ left out; empty when text starts with none.
std::string addressAt(std::string_view text) {
  std::size_t end = 0;
  auto digits = [&]() {
    std::size_t from = end;
    while (end < text.size() && end - from < 5 && text[end] >= '0' && text[end] <= '9') ++end;
    return end > from;
  };
  auto mark = [&](char c) { return end < text.size() && text[end] == c && ++end; };
  if (!digits() || !mark(':') || !digits() || !mark('/') || !digits()) return {};
  std::size_t node_end = end;
  // node_end moves past the point only when it is not .0: "2:250/1.5" stays whole, "2:250/1.0"
  // becomes "2:250/1".
  if (mark('.') && digits() && text.substr(node_end, end - node_end) != ".0") node_end = end;
  // What follows must be able to end an address, so "2:250/123456", with a sixth digit left over,
  // gives none.
  if (end < text.size() && text[end] != ' ' && text[end] != '@' && text[end] != ')' &&
      text[end] != '\r' && text[end] != '\n')
    return {};
  return std::string(text.substr(0, node_end));
}

// Where the line that begins with word starts in text, the first or the
// last of them; npos when none does.
std::size_t lineStarting(std::string_view text, std::string_view word, bool last) {
  for (std::size_t at = last ? text.rfind(word) : text.find(word); at != std::string_view::npos;
       at = last ? (at ? text.rfind(word, at - 1) : std::string_view::npos)
                 : text.find(word, at + 1)) {
    if (at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n') return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string textAddress(std::string_view text) {
  constexpr std::string_view kMsgid = "\x01MSGID: ";
  std::size_t at = lineStarting(text, kMsgid, false);
  if (at != std::string_view::npos) {
    std::string address = addressAt(text.substr(at + kMsgid.size()));
    if (!address.empty()) return address;
  }
  // Reached too when the MSGID line holds no address. The last origin line is taken, so one quoted
  // further up does not count, and in it the last parenthesis is the one that is read.
  at = lineStarting(text, " * Origin:", true);
  if (at == std::string_view::npos) return {};
  std::string_view line = text.substr(at, text.substr(at).find_first_of("\r\n"));
  std::size_t open = line.rfind('(');
  return open == std::string_view::npos ? std::string() : addressAt(line.substr(open + 1));
}

void BaseText::begin(const BaseMessage& start, bool with_area_line, bool hold) {
  // Cleared here, so name_for_address has to be set after begin, not before.
  name_for_address.clear();
  holding = hold;
  held.clear();
  message = start;
  told = false;
  area_line = with_area_line;
  first_line = true;
  state = kStart;
  after_cr = false;
  head.clear();
  out.clear();
}

// Once the sink has asked for no more, nothing more reaches it.
bool BaseText::tell() {
  if (told || reading.stopped) return true;
  told = true;
  ++reading.messages;
  if (sink.message) sink.message(message);
  return true;
}

bool BaseText::flush() {
  if (reading.stopped) out.clear();
  if (out.empty()) return !reading.stopped;
  bool more = sink.text(out);
  out.clear();
  if (!more) reading.stopped = true;
  return more;
}

namespace {

constexpr std::string_view kSeenBy = "SEEN-BY:";
constexpr std::string_view kAreaWord = "AREA:";
// An area's name is never longer than this; the rest of its line is not kept.
constexpr std::size_t kAreaLength = 128;

// Compares as many bytes as the shorter one has, so it holds while head may still grow into word:
// "SEE" does for "SEEN-BY:", "SET" does not.
bool startsAs(std::string_view head, std::string_view word) {
  return word.substr(0, head.size()) == head.substr(0, word.size());
}

}  // namespace

// Settles what the line whose first bytes are head is, as soon as they tell.
void BaseText::decide() {
  bool may_be_area = first_line && area_line;
  // Most lines show, which their first byte tells.
  char first = head[0];
  if (head.size() == 1 && first != '\x01' && first != 'S' && !(may_be_area && first == 'A')) {
    state = kShown;
    tell();
    out += first;
    head.clear();
    return;
  }
  if (first == '\x01' || head == kSeenBy) {
    state = kHidden;
  } else if (may_be_area && head == kAreaWord) {
    state = kArea;
    message.area.clear();
  } else if (!startsAs(head, kSeenBy) && !(may_be_area && startsAs(head, kAreaWord))) {
    state = kShown;
    tell();
    out += head;
  } else {
    return;
  }
  head.clear();
}

void BaseText::endLine() {
  // The line ended while it was still undecided, such as "SEE" alone, so it is ordinary text after
  // all.
  if (state == kStart && !head.empty() && head[0] != '\x01') {
    state = kShown;
    tell();
    out += head;
  }
  if (state == kShown || (state == kStart && head.empty())) {
    tell();
    out += '\n';
  }
  if (state == kArea) {
    std::size_t end = message.area.find_last_not_of(' ');
    message.area.erase(end == std::string::npos ? 0 : end + 1);
  }
  head.clear();
  state = kStart;
  first_line = false;
}

bool BaseText::feed(std::string_view bytes) {
  if (holding && held.size() + bytes.size() <= kHeldText) {
    held.append(bytes);
    return true;
  }
  // Too long to hold: what was held goes first, to keep the order, and the text streams from here
  // on. After this name_for_address has no effect, and cut can no longer drop the message whole.
  if (holding) {
    holding = false;
    if (!show(held)) return false;
    std::string().swap(held);
  }
  return show(bytes);
}

bool BaseText::show(std::string_view bytes) {
  while (!bytes.empty()) {
    char c = bytes[0];
    // after_cr outlives the call, so a CR LF pair split between two feeds still ends one line, not
    // two.
    if (after_cr && c == '\n') {
      after_cr = false;
      bytes.remove_prefix(1);
      continue;
    }
    after_cr = false;
    if (c == '\r' || c == '\n') {
      after_cr = c == '\r';
      endLine();
      bytes.remove_prefix(1);
      // Long text is handed on at line ends once out holds 64 KiB; what remains goes when bytes
      // runs out.
      if (out.size() >= (64u << 10) && !flush()) return false;
      continue;
    }
    if (state == kStart) {
      head += c;
      bytes.remove_prefix(1);
      decide();
      continue;
    }
    // The rest of the line up to its end, in one piece: FidoNet's lines end
    // in CR alone, so a LF is looked for only before it.
    std::size_t end = bytes.find('\r');
    end = std::min(end, bytes.substr(0, end).find('\n'));
    std::string_view part = bytes.substr(0, end);
    if (state == kShown) out.append(part.data(), part.size());
    if (state == kArea && message.area.size() < kAreaLength)
      message.area.append(part.substr(0, kAreaLength - message.area.size()));
    bytes.remove_prefix(part.size());
  }
  return flush();
}

bool BaseText::finish() {
  if (holding) {
    holding = false;
    // The address has to be found before show runs, since show may tell the start and the writer
    // with it.
    std::string address = name_for_address.empty() ? std::string() : textAddress(held);
    if (!address.empty()) message.writer = writerOf(name_for_address, address);
    if (!show(held)) return false;
  }
  if (state == kStart && !head.empty() && head[0] != '\x01') {
    tell();
    out += head;
  }
  if (state == kArea) endLine();
  head.clear();
  state = kStart;
  // A message without visible text is told here, so that it counts too.
  tell();
  return flush();
}

void BaseText::cut() {
  ++reading.skipped;
  if (holding) {
    holding = false;
    held.clear();
    told = true;  // the message is never told
    return;
  }
  // Part of the text may already be with the sink, so the message is ended in order; it then
  // counts under skipped and under messages.
  finish();
}
