#include "datastring/scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header spells its truth values as C does, which clang++ does not take.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#endif
#endif

#include "ascii.h"
#include "dostext.h"

namespace {

// Every marker with its digits fits in this many characters. A place where one
// may start is decided once kNeed characters from it are known: one more, to
// see whether a CR among them stands right before a newline.
constexpr std::size_t kReach = std::max(kMarker.size() + 3, kMarker100.size());
constexpr std::size_t kNeed = kReach + 1;

// Both markers start with "... P", then 'D' or 'o'. The quick test for a place
// where one may start looks at four of those characters: the first two dots,
// the P and the sixth, the last one it reads. Two dots keep out the places
// where a text that talks about datastrings has "PD" after a sentence's end
// ("e.g. PD", "ok. A PDF"); testing the third dot and the blank too would
// keep out few more and cost more than those places do.
static_assert(kMarker.substr(0, 5) == kMarker100.substr(0, 5));
constexpr std::string_view kLead = kMarker.substr(0, 5);
constexpr std::size_t kTested[] = {0, 1, 4};  // the characters of kLead tested
constexpr char kSixth = kMarker[5];
constexpr char kSixth100 = kMarker100[5];
constexpr std::size_t kLook = kLead.size();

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

// A place worth a closer look: where a marker may start, or kLook characters
// before a change. Newlines are found apart from these, with memchr, and only
// while a line that holds a marker goes on.
inline bool isEvent(const char* s, std::size_t at) {
  char last = s[at + kLook];
  bool lead = true;
  for (std::size_t i : kTested) lead = lead && s[at + i] == kLead[i];
  return (lead && (last == kSixth || last == kSixth100)) || changes(last, s[at + kLook + 1]);
}

// The events among 64 places in a row, as the bits of a word: bit i stands
// for place base + i. The search takes them in turn, so that a place that
// turns out to be no marker costs no new look at the text around it.
constexpr std::size_t kSpan = 64;
struct Events {
  std::size_t base;
  std::uint64_t bits;
};

inline int lowestBit(std::uint64_t bits) {
#if defined(__GNUC__)
  return __builtin_ctzll(bits);
#else
  int n = 0;
  for (; !(bits & 1); bits >>= 1) ++n;
  return n;
#endif
}

// The first kSpan places from at on that hold an event, and which those are;
// base is limit when none of the places [at, limit) does. Characters up to len
// may be read, and len is at least limit + kLook + 1.
Events findEventsPlainly(const char* s, std::size_t at, std::size_t limit) {
  for (; at < limit; at += kSpan) {
    std::uint64_t bits = 0;
    std::size_t n = std::min(kSpan, limit - at);
    for (std::size_t i = 0; i < n; ++i)
      if (isEvent(s, at + i)) bits |= std::uint64_t{1} << i;
    if (bits) return {at, bits};
  }
  return {limit, 0};
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)

// Keeps the bits of the places before limit.
inline Events before(std::size_t limit, Events e) {
  if (limit - e.base < kSpan) e.bits &= (std::uint64_t{1} << (limit - e.base)) - 1;
  return e;
}

#define POLLDECK_VECTORS 1
// The same test on 64 places at a time: with SSE2 or AVX2 in vectors of the
// compiler's own, with AVX-512 in the processor's own words. The widest
// vectors the processor offers are used.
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
template <typename Bytes, typename Marks>
inline __attribute__((always_inline)) void markEvents(const char* s, Marks& m) {
  Bytes at, last, next;
  Marks lead = ~Marks{};
  for (std::size_t i : kTested) {
    std::memcpy(&at, s + i, sizeof at);
    lead &= at == kLead[i];
  }
  std::memcpy(&last, s + kLook, sizeof last);
  std::memcpy(&next, s + kLook + 1, sizeof next);
  m = (lead & ((last == kSixth) | (last == kSixth100))) |
      ((last == kCarriageReturn) & (next != '\n')) | (last == kCtrlZ);
}

template <typename Bytes, typename Marks>
inline __attribute__((always_inline)) std::uint64_t eventBits(const char* s) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kSpan; i += sizeof(Bytes)) {
    Marks m;
    markEvents<Bytes>(s + i, m);
    bits |= static_cast<std::uint64_t>(bitsOf(m)) << i;
  }
  return bits;
}

// Zero where v holds c.
__attribute__((target("avx512bw"), always_inline)) inline __m512i other(const __m512i& v, char c) {
  return _mm512_xor_si512(v, _mm512_set1_epi8(c));
}

// With AVX-512 each test gives bytes that are zero where it holds (the
// exclusive or with the character it looks for); OR combines tests that must
// all hold and minimum those of which one must. Only the last step compares:
// on the processors tried that is cheaper than one comparison per test, whose
// results would have to be combined in the mask registers.
__attribute__((target("avx512bw"))) inline std::uint64_t eventBits64(const char* s) {
  __m512i marker = _mm512_setzero_si512();
  for (std::size_t i : kTested)
    marker = _mm512_or_si512(marker, other(_mm512_loadu_si512(s + i), kLead[i]));
  const __m512i last = _mm512_loadu_si512(s + kLook);
  const __m512i next = _mm512_loadu_si512(s + kLook + 1);
  marker = _mm512_or_si512(marker, _mm512_min_epu8(other(last, kSixth), other(last, kSixth100)));
  // 1 - (next ^ LF), saturated, is 1 before a newline and 0 elsewhere.
  __m512i lone_cr = _mm512_or_si512(other(last, kCarriageReturn),
                                    _mm512_subs_epu8(_mm512_set1_epi8(1), other(next, '\n')));
  __m512i event = _mm512_min_epu8(marker, _mm512_min_epu8(lone_cr, other(last, kCtrlZ)));
  return _cvtmask64_u64(_mm512_testn_epi8_mask(event, event));
}

// The search asks for the text this far ahead of where it looks: the
// processor's own fetching ahead stops at each page's end, and a search that
// stops at every event would wait for the memory there.
constexpr std::size_t kAhead = std::size_t{8} << 10;

template <std::size_t kWidth, typename Bytes, typename Marks>
inline __attribute__((always_inline)) Events findEventsIn(const char* s, std::size_t at,
                                                          std::size_t limit, std::size_t len) {
  for (; at < limit && at + kSpan + kLook + 1 <= len; at += kSpan) {
    if (kAhead < len - at) __builtin_prefetch(s + at + kAhead);
    std::uint64_t bits;
    if constexpr (kWidth == 64)
      bits = eventBits64(s + at);
    else
      bits = eventBits<Bytes, Marks>(s + at);
    if (bits) return before(limit, {at, bits});
  }
  return findEventsPlainly(s, at, limit);
}

Events findEvents16(const char* s, std::size_t at, std::size_t limit, std::size_t len) {
  return findEventsIn<16, Bytes16, Marks16>(s, at, limit, len);
}

__attribute__((target("avx2"))) Events findEvents32(const char* s, std::size_t at,
                                                    std::size_t limit, std::size_t len) {
  return findEventsIn<32, Bytes32, Marks32>(s, at, limit, len);
}

__attribute__((target("avx512bw"))) Events findEvents64(const char* s, std::size_t at,
                                                        std::size_t limit, std::size_t len) {
  return findEventsIn<64, void, void>(s, at, limit, len);
}

// glibc asked the processor what it offers when the program started; asking
// once more through the compiler's own start-up code would cost every run
// time in a virtual machine, where each question traps (the README's speed
// section says how much).
int widestOnThisProcessor() {
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
  if (CPU_FEATURE_ACTIVE(AVX512BW)) return 64;
  if (CPU_FEATURE_ACTIVE(AVX2)) return 32;
#else
  if (__builtin_cpu_supports("avx512bw")) return 64;
  if (__builtin_cpu_supports("avx2")) return 32;
#endif
  return 16;
}
#else
int widestOnThisProcessor() { return 1; }
#endif

Events findEvents(const char* s, std::size_t at, std::size_t limit, std::size_t len) {
  int width = MarkerScanner::widestVectors();
  if (MarkerScanner::vector_bytes > 0) width = std::min(width, MarkerScanner::vector_bytes);
#ifdef POLLDECK_VECTORS
  if (width == 64) return findEvents64(s, at, limit, len);
  if (width == 32) return findEvents32(s, at, limit, len);
  if (width == 16) return findEvents16(s, at, limit, len);
#else
  (void)len;
#endif
  return findEventsPlainly(s, at, limit);
}

// Whether the marker and its digits start at s: 1 yes, 0 no, -1 when a change
// stands in the way, so that only the text after it can tell.
int matches(const char* s, std::string_view marker, std::size_t digits) {
  for (std::size_t i = 0; i < marker.size() + digits; ++i) {
    bool fits = i < marker.size() ? s[i] == marker[i] : isDigit(s[i]);
    if (!fits) return changes(s[i], s[i + 1]) ? -1 : 0;
  }
  return 1;
}

// The same for one of the two formats. Most places that pass the quick test
// hold the whole marker, so one comparison of it as a block settles most of
// them; the digits and the rest go one by one.
template <std::size_t kFormat>
int matches(const char* s) {
  constexpr std::string_view marker = kFormat == 0 ? kMarker : kMarker100;
  constexpr std::size_t digits = kFormat == 0 ? 3 : 0;
  if (std::memcmp(s, marker.data(), marker.size()) != 0) return matches(s, marker, 0);
  return matches(s + marker.size(), std::string_view(), digits);
}

}  // namespace

int MarkerScanner::widestVectors() {
  static const int widest = widestOnThisProcessor();
  return widest;
}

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

void MarkerScanner::nextMessage() {
  if (!ended) return;
  ended = false;
  feed("\n");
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
  std::size_t at = searchEvents(s, from, limit, len);
  for (Format& f : formats) grow(f, s, at);
  return at;
}

std::size_t MarkerScanner::searchEvents(const char* s, std::size_t at, std::size_t limit,
                                        std::size_t len) {
  // Where the line that holds a marker ends, or limit.
  std::size_t line_end = lineEnd(s, at, limit);
  while (at < limit) {
    Events found = findEvents(s, at, limit, len);
    at = std::min(found.base + kSpan, limit);
    for (std::uint64_t bits = found.bits; bits != 0; bits &= bits - 1) {
      std::size_t event = found.base + static_cast<std::size_t>(lowestBit(bits));
      if (line_end < event) {
        endLines(s, line_end);
        line_end = limit;
      }
      bool open = formats[0].line_open || formats[1].line_open;
      if (!takeEvent(s, event)) return event;
      if (!open) line_end = lineEnd(s, event, limit);
    }
  }
  if (line_end < limit) endLines(s, line_end);
  return limit;
}

std::size_t MarkerScanner::lineEnd(const char* s, std::size_t at, std::size_t limit) const {
  if (at >= limit || !(formats[0].line_open || formats[1].line_open)) return limit;
  const void* nl = std::memchr(s + at, '\n', limit - at);
  return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) : limit;
}

bool MarkerScanner::takeEvent(const char* s, std::size_t event) {
  // The characters up to kLook - 1 after it were looked at from the places
  // before it; only the one kLook on can be a change.
  if (changes(s[event + kLook], s[event + kLook + 1])) return false;
  // The quick test saw the sixth character of one of the markers, so only
  // that one can start here.
  bool current = s[event + kLook] == kSixth;
  Format& f = formats[current ? 0 : 1];
  int verdict = current ? matches<0>(s + event) : matches<1>(s + event);
  if (verdict < 0) return false;
  if (verdict > 0 && !f.line_open) startLine(f, event);
  return true;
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
  std::size_t n = std::min(to - f.grow_from, kKeptLength - f.text.size());
  f.text.append(s + f.grow_from, n);
  f.grow_from = to;
  if (f.text.size() == kKeptLength) f.growing = false;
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
