#include "datastring/scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "dostext.h"

namespace {

// How much of a line is kept from its marker on. Far more than any answer
// string a questionnaire can hold, and bounded however long the line is.
constexpr std::size_t kKeep = 4096;

// Every marker with its digits fits in this many characters. A place where one
// may start is decided once kNeed characters from it are known: one more, to
// see whether a CR among them stands right before a newline.
constexpr std::size_t kReach = std::max(kMarker.size() + 3, kMarker100.size());
constexpr std::size_t kNeed = kReach + 1;

// Both markers start with "... P", then 'D' or 'o'. The quick test for a place
// where one may start looks at three of those characters: the first, the fifth
// and the sixth, the last one it reads.
static_assert(kMarker.substr(0, 5) == kMarker100.substr(0, 5));
constexpr char kFirst = kMarker[0];
constexpr char kFifth = kMarker[4];
constexpr char kSixth = kMarker[5];
constexpr char kSixth100 = kMarker100[5];
constexpr std::size_t kLook = 5;

// Whether the text reads differently from s[at] on once CRs are dropped and a
// Ctrl-Z ends it: at a Ctrl-Z, and at a CR that does not stand right before a
// newline (or whose next character is not known, at the end). A CR before a
// newline changes nothing for the search, since no marker spans a newline, so
// text with DOS line ends is searched as it stands; only the remembered text
// leaves that CR out.
inline bool changes(char c, char next) {
  return c == kCtrlZ || (c == kCarriageReturn && next != '\n');
}

// Where the first change of s[at, len) stands, or len.
std::size_t firstChange(const char* s, std::size_t at, std::size_t len) {
  for (; at < len; ++at)
    if (changes(s[at], at + 1 < len ? s[at + 1] : kCtrlZ)) return at;
  return len;
}

// A place worth a closer look: where a marker may start, where a newline ends
// a line (only while lines matters), or kLook characters before a change.
template <bool kLines>
inline bool isEvent(const char* s, std::size_t at) {
  char last = s[at + kLook];
  return (s[at] == kFirst && s[at + 4] == kFifth && (last == kSixth || last == kSixth100)) ||
         changes(last, s[at + kLook + 1]) || (kLines && s[at] == '\n');
}

// The first event at or after at and before limit, or limit. Characters up to
// len may be read, and len is at least limit + kLook + 1.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
// The same test on 64 places at a time, in vectors of the compiler's own; the
// widest ones the processor offers are chosen when the program starts.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef signed char Marks16 __attribute__((vector_size(16)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));
typedef signed char Marks32 __attribute__((vector_size(32)));

inline std::uint32_t bitsOf(const Marks16& m) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<const __m128i&>(m)));
}

__attribute__((target("avx2"))) inline std::uint32_t bitsOf(const Marks32& m) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<const __m256i&>(m)));
}

// Vectors go through references only: passing them by value would depend on
// which instructions the caller was built for.
template <bool kLines, typename Bytes, typename Marks>
inline __attribute__((always_inline)) void markEvents(const char* s, Marks& m) {
  Bytes first, fifth, last, next;
  std::memcpy(&first, s, sizeof first);
  std::memcpy(&fifth, s + 4, sizeof fifth);
  std::memcpy(&last, s + kLook, sizeof last);
  std::memcpy(&next, s + kLook + 1, sizeof next);
  m = ((first == kFirst) & (fifth == kFifth) & ((last == kSixth) | (last == kSixth100))) |
      ((last == kCarriageReturn) & (next != '\n')) | (last == kCtrlZ);
  if (kLines) m |= first == '\n';
}

template <bool kLines, typename Bytes, typename Marks>
inline __attribute__((always_inline)) std::size_t findEventIn(const char* s, std::size_t at,
                                                              std::size_t limit, std::size_t len) {
  constexpr std::size_t kStep = 64;
  constexpr std::size_t kWidth = sizeof(Bytes);
  for (; at < limit && at + kStep + kLook + 1 <= len; at += kStep) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kStep; i += kWidth) {
      Marks m;
      markEvents<kLines, Bytes>(s + at + i, m);
      bits |= static_cast<std::uint64_t>(bitsOf(m)) << i;
    }
    if (bits) return std::min(at + static_cast<std::size_t>(__builtin_ctzll(bits)), limit);
  }
  for (; at < limit; ++at)
    if (isEvent<kLines>(s, at)) return at;
  return limit;
}

std::size_t findEvent16(const char* s, std::size_t at, std::size_t limit, std::size_t len,
                        bool lines) {
  return lines ? findEventIn<true, Bytes16, Marks16>(s, at, limit, len)
               : findEventIn<false, Bytes16, Marks16>(s, at, limit, len);
}

__attribute__((target("avx2"))) std::size_t findEvent32(const char* s, std::size_t at,
                                                        std::size_t limit, std::size_t len,
                                                        bool lines) {
  return lines ? findEventIn<true, Bytes32, Marks32>(s, at, limit, len)
               : findEventIn<false, Bytes32, Marks32>(s, at, limit, len);
}

std::size_t findEvent(const char* s, std::size_t at, std::size_t limit, std::size_t len,
                      bool lines) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? findEvent32(s, at, limit, len, lines) : findEvent16(s, at, limit, len, lines);
}
#else
std::size_t findEvent(const char* s, std::size_t at, std::size_t limit, std::size_t, bool lines) {
  for (; at < limit; ++at)
    if (lines ? isEvent<true>(s, at) : isEvent<false>(s, at)) return at;
  return limit;
}
#endif

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the marker and its digits start at s: 1 yes, 0 no, -1 when a change
// stands in the way, so that only the text after it can tell.
int matches(const char* s, const MarkerScanner::Format& f) {
  for (std::size_t i = 0; i < f.marker.size() + f.digits; ++i) {
    bool fits = i < f.marker.size() ? s[i] == f.marker[i] : isDigit(s[i]);
    if (!fits) return changes(s[i], s[i + 1]) ? -1 : 0;
  }
  return 1;
}

}  // namespace

bool MarkerScanner::feed(std::string_view stored) {
  if (ended) return false;
  stored.remove_prefix(take(stored.data(), stored.size()));
  // From its first CR or Ctrl-Z on, the block is taken piece by piece with
  // its CRs dropped, so that the pieces stay small.
  while (!stored.empty()) {
    std::string_view piece = stored.substr(0, std::max<std::size_t>(clean_block, 1));
    clean.resize(piece.size());
    bool ends = false;
    clean.resize(toDosText(piece.data(), piece.size(), clean.data(), ends));
    take(clean.data(), clean.size());
    if (ends) {
      ended = true;
      return false;
    }
    stored.remove_prefix(piece.size());
  }
  return true;
}

void MarkerScanner::finish(MessageScan& scan) {
  // The end of the text decides the places in the tail: nothing follows them.
  joint.assign(tail);
  joint.append(kNeed, '\0');
  search(joint.data(), 0, tail.size(), joint.size());
  tail.clear();
  for (Format& f : formats) {
    if (f.line_open) closeLine(f);
    f.line_open = f.growing = false;
  }
  scan.found = formats[0].found;
  scan.text = std::move(formats[0].text);
  scan.found100 = formats[1].found;
  scan.text100 = std::move(formats[1].text);
}

// Searches text[0, n) after the tail. Returns how much of it can be searched
// as it stands: up to its first change, or all of it. What is left undecided at
// its end becomes the new tail.
std::size_t MarkerScanner::take(const char* text, std::size_t n) {
  if (!tail.empty()) {
    std::size_t old = tail.size();
    joint.assign(tail);
    joint.append(text, std::min(n, 2 * kNeed));
    std::size_t limit = joint.size() < kNeed ? 0 : std::min(old, joint.size() - kNeed + 1);
    std::size_t done = search(joint.data(), 0, limit, joint.size());
    if (done < old) {
      std::size_t end = firstChange(joint.data(), done, joint.size());
      tail.assign(joint, done, end - done);
      return end - old;
    }
    tail.clear();
  }
  std::size_t limit = n < kNeed ? 0 : n - kNeed + 1;
  std::size_t done = search(text, 0, limit, n);
  std::size_t end = firstChange(text, done, n);
  tail.assign(text + done, end - done);
  return end;
}

// Decides the places [from, limit) of s, where s[0, len) may be read and len is
// at least limit + kNeed - 1. Returns limit, or the first place that only the
// text after a change close by can decide.
std::size_t MarkerScanner::search(const char* s, std::size_t from, std::size_t limit,
                                  std::size_t len) {
  if (from >= limit) return from;
  // A change further on marks the place kLook before it as an event; one
  // nearer than that is seen here.
  if (firstChange(s, from, from + kLook + 1) < from + kLook) return from;
  for (Format& f : formats) f.grow_from = from;
  std::size_t at = from;
  while (at < limit) {
    bool lines = formats[0].line_open || formats[1].line_open;
    std::size_t event = findEvent(s, at, limit, len, lines);
    at = event;
    if (event == limit) break;
    // The characters up to kLook - 1 after it were looked at from the places
    // before it; only the one kLook on can be a change.
    if (changes(s[event + kLook], s[event + kLook + 1])) break;
    if (s[event] == '\n') {
      endLines(s, event);
    } else {
      int verdict[2] = {matches(s + event, formats[0]), matches(s + event, formats[1])};
      if (verdict[0] < 0 || verdict[1] < 0) break;
      for (int i = 0; i < 2; ++i)
        if (verdict[i] > 0 && !formats[i].line_open) startLine(formats[i], event);
    }
    ++at;
  }
  for (Format& f : formats) grow(f, s, at);
  return at;
}

void MarkerScanner::startLine(Format& f, std::size_t at) {
  f.found = true;
  f.text.clear();
  f.line_open = f.growing = true;
  f.grow_from = at;
}

void MarkerScanner::closeLine(const Format& f) {
  if (every_line) lines.push_back({static_cast<int>(&f - formats), f.text});
}

void MarkerScanner::grow(Format& f, const char* s, std::size_t to) {
  if (!f.growing) return;
  std::size_t n = std::min(to - f.grow_from, kKeep - f.text.size());
  f.text.append(s + f.grow_from, n);
  f.grow_from = to;
  if (f.text.size() == kKeep) f.growing = false;
}

void MarkerScanner::endLines(const char* s, std::size_t at) {
  for (Format& f : formats) {
    if (!f.line_open) continue;
    grow(f, s, at);
    // The CR of a DOS line end, the only one text searched as it stands holds.
    if (!f.text.empty() && f.text.back() == kCarriageReturn) f.text.pop_back();
    closeLine(f);
    f.line_open = f.growing = false;
  }
}
