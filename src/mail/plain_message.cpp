#include "mail/plain_message.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "ascii.h"
#include "mail/header_caps.h"

static_assert(kPlainHeaderLimit < kFieldCap && kPlainHeaderLimit < kMessageHeaderBudget);

namespace {

// Most header blocks are a few KB: this much is read first, the rest of the
// limit only for a longer one.
constexpr std::size_t kFirstLook = std::size_t{8} << 10;
// How much of the body is read at a time.
constexpr std::size_t kPiece = std::size_t{1} << 16;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool printable(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool isAtomChar(char c) {
  return isLetter(c) || isDigit(c) ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Words of atom characters joined by single dots.
bool isDotAtom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.' ? s[i - 1] == '.' : !isAtomChar(s[i])) return false;
  }
  return true;
}

// A domain of plain labels: one written for international letters ("xn--")
// the mail module shows as those letters.
bool isPlainDomain(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t from = 0;;) {
    std::size_t dot = std::min(s.find('.', from), s.size());
    std::string_view label = s.substr(from, dot - from);
    if (label.empty() || sameWord(label.substr(0, 4), "xn--")) return false;
    for (char c : label)
      if (!isLetter(c) && !isDigit(c) && c != '-') return false;
    if (dot == s.size()) return true;
    from = dot + 1;
  }
}

bool isAddress(std::string_view s) {
  std::size_t at = s.find('@');
  return at != std::string_view::npos && isDotAtom(s.substr(0, at)) &&
         isPlainDomain(s.substr(at + 1));
}

// A name before an address: atoms and quoted strings without escapes, apart
// by spaces. An encoded word ("=?") is the mail module's to decode.
bool isPlainName(std::string_view s) {
  if (s.find("=?") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == ' ') {
      ++i;
    } else if (s[i] == '"') {
      std::size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      if (s.substr(i + 1, close - i - 1).find('\\') != std::string_view::npos) return false;
      i = close + 1;
      if (i < s.size() && s[i] != ' ') return false;
    } else if (isAtomChar(s[i])) {
      while (i < s.size() && isAtomChar(s[i])) ++i;
      if (i < s.size() && s[i] != ' ') return false;
    } else {
      return false;
    }
  }
  return true;
}

// From as "address" or "name <address>".
bool readSender(std::string_view value, std::string& sender) {
  value = trimmed(value);
  if (!value.empty() && value.back() == '>') {
    std::size_t open = value.find('<');
    if (open == std::string_view::npos || !isPlainName(trimmed(value.substr(0, open))))
      return false;
    value = value.substr(open + 1, value.size() - open - 2);
  }
  if (!isAddress(value)) return false;
  sender.assign(value);
  return true;
}

// Reads up to most digits, at least least of them.
bool number(std::string_view& s, std::size_t least, std::size_t most, int& n) {
  std::size_t i = 0;
  n = 0;
  for (; i < s.size() && i < most && isDigit(s[i]); ++i) n = n * 10 + (s[i] - '0');
  s.remove_prefix(i);
  return i >= least;
}

bool take(std::string_view& s, std::string_view what) {
  if (s.substr(0, what.size()) != what) return false;
  s.remove_prefix(what.size());
  return true;
}

// The index of the three-letter name s starts with among names, or -1.
int nameOf(std::string_view& s, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (take(s, names[i])) return i;
  return -1;
}

// Days from 1970-01-01 to the given date of the Gregorian calendar.
std::int64_t daysFromEpoch(std::int64_t year, int month, int day) {
  year -= month <= 2;
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t year_of_era = year - era * 400;
  std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

int daysIn(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Date as "[Www, ]D Mmm YYYY HH:MM[:SS] +HHMM", single spaces, a real date.
bool readDate(std::string_view value, std::int64_t& date) {
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string_view s = value;
  if (!s.empty() && isLetter(s[0]) && (nameOf(s, kDays, 7) < 0 || !take(s, ", "))) return false;
  int day, year, hour, minute, second = 0, zone;
  if (!number(s, 1, 2, day) || !take(s, " ")) return false;
  int month = nameOf(s, kMonths, 12) + 1;
  if (month == 0 || !take(s, " ") || !number(s, 4, 4, year) || !take(s, " ")) return false;
  if (!number(s, 2, 2, hour) || !take(s, ":") || !number(s, 2, 2, minute)) return false;
  if (take(s, ":") && !number(s, 2, 2, second)) return false;
  if (!take(s, " ") || s.empty() || (s[0] != '+' && s[0] != '-')) return false;
  int sign = s[0] == '-' ? -1 : 1;
  s.remove_prefix(1);
  if (!number(s, 4, 4, zone) || !s.empty()) return false;
  if (year < 1970 || day < 1 || day > daysIn(year, month) || hour > 23 || minute > 59 ||
      second > 59 || zone / 100 > 14 || zone % 100 > 59)
    return false;
  std::int64_t local = daysFromEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  date = local - sign * ((zone / 100) * 3600 + (zone % 100) * 60);
  return true;
}

// Content-Type text/plain, with at most a charset the text needs no converting from.
bool isPlainType(std::string_view value) {
  value = trimmed(value);
  std::size_t semicolon = std::min(value.find(';'), value.size());
  if (!sameWord(trimmed(value.substr(0, semicolon)), "text/plain")) return false;
  if (semicolon == value.size()) return true;
  std::string_view parameter = trimmed(value.substr(semicolon + 1));
  std::size_t equals = parameter.find('=');
  if (equals == std::string_view::npos || !sameWord(parameter.substr(0, equals), "charset"))
    return false;
  std::string_view charset = parameter.substr(equals + 1);
  if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
    charset = charset.substr(1, charset.size() - 2);
  return sameWord(charset, "us-ascii") || sameWord(charset, "utf-8") ||
         sameWord(charset, "iso-8859-1");
}

bool isFieldNameChar(char c) {
  return isLetter(c) || isDigit(c) || c == '-' || c == '_' || c == '.';
}

}  // namespace

PlainVerdict readPlainHeader(std::string_view bytes, PlainHeader& header) {
  header = PlainHeader();
  enum Used { from = 1, date = 2, type = 4, encoding = 8 };
  unsigned seen = 0;
  bool last_used = false;  // the field before is one read here
  for (std::size_t at = 0;;) {
    bool first = at == 0;
    std::size_t newline = bytes.find('\n', at);
    if (newline == std::string_view::npos) return PlainVerdict::more;
    std::string_view line = bytes.substr(at, newline - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos || line.find('\0') != std::string_view::npos)
      return PlainVerdict::not_plain;
    at = newline + 1;
    if (line.empty()) {
      // A message without a header block is the module's to make sense of.
      if (first) return PlainVerdict::not_plain;
      header.body = at;
      return PlainVerdict::plain;
    }
    if (isBlank(line[0])) {
      // A field folded onto more lines; only those the program does not read may be.
      if (last_used || first || trimmed(line).empty()) return PlainVerdict::not_plain;
      continue;
    }
    std::size_t colon = 0;
    while (colon < line.size() && isFieldNameChar(line[colon])) ++colon;
    if (colon == 0 || colon == line.size() || line[colon] != ':') return PlainVerdict::not_plain;
    std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    unsigned used = sameWord(name, "From")                        ? from
                    : sameWord(name, "Date")                      ? date
                    : sameWord(name, "Content-Type")              ? type
                    : sameWord(name, "Content-Transfer-Encoding") ? encoding
                                                                  : 0;
    last_used = used != 0;
    if (sameWord(name, "Content-Disposition")) return PlainVerdict::not_plain;
    if (!used) continue;
    if ((seen & used) || !printable(value)) return PlainVerdict::not_plain;
    seen |= used;
    bool read = true;
    if (used == from) {
      read = readSender(value, header.start.sender);
    } else if (used == date) {
      header.start.date_text.assign(trimmed(value));
      read = readDate(header.start.date_text, header.start.date);
      header.start.dated = true;
    } else if (used == type) {
      read = isPlainType(value);
    } else {
      std::string_view cte = trimmed(value);
      read = sameWord(cte, "7bit") || sameWord(cte, "8bit");
    }
    if (!read) return PlainVerdict::not_plain;
  }
}

namespace {

// Reads [from, from + n) of fd, fewer at its end; false when it cannot be read.
bool readAt(int fd, std::int64_t from, std::size_t n, std::string& out) {
  out.resize(n);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, &out[got], n - got, static_cast<off_t>(from) + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  return true;
}

// How much of [at, end) may be read at most n at a time.
std::size_t upTo(std::int64_t at, std::int64_t end, std::size_t n) {
  return end < 0 ? n
                 : static_cast<std::size_t>(
                       std::min<std::int64_t>(end - at, static_cast<std::int64_t>(n)));
}

}  // namespace

PlainReading readPlainMessage(int fd, std::int64_t start, std::int64_t end, MailSink& sink) {
  // The buffer serves every message this thread reads.
  thread_local std::string bytes;
  PlainHeader header;
  PlainVerdict verdict = PlainVerdict::more;
  for (std::size_t look = kFirstLook; verdict == PlainVerdict::more; look = kPlainHeaderLimit) {
    std::size_t want = upTo(start, end, look);
    if (!readAt(fd, start, want, bytes)) return PlainReading::unreadable;
    verdict = readPlainHeader(bytes, header);
    // A header that runs on to the message's end, or past the limit, is the module's.
    if (verdict == PlainVerdict::more && (bytes.size() < look || look == kPlainHeaderLimit))
      return PlainReading::not_plain;
  }
  if (verdict != PlainVerdict::plain) return PlainReading::not_plain;
  if (sink.message) sink.message(header.start);
  std::string_view body = std::string_view(bytes).substr(header.body);
  if (!body.empty() && !sink.text(body)) return PlainReading::read;
  std::int64_t at = start + static_cast<std::int64_t>(bytes.size());
  for (;;) {
    std::size_t want = upTo(at, end, kPiece);
    if (want == 0) return PlainReading::read;
    if (!readAt(fd, at, want, bytes)) return PlainReading::unreadable;
    if (bytes.empty()) return PlainReading::read;
    at += static_cast<std::int64_t>(bytes.size());
    if (!sink.text(bytes)) return PlainReading::read;
  }
}

bool readPlainOr(int fd, std::int64_t start, std::int64_t end, MailSink& sink,
                 ReadMailMessage otherwise) {
  switch (readPlainMessage(fd, start, end, sink)) {
    case PlainReading::read:
      return true;
    case PlainReading::unreadable:
      return false;
    case PlainReading::not_plain:
      break;
  }
  return otherwise(fd, start, end, sink);
}
