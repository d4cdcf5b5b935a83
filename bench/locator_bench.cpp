// The locator's speed over messages held in memory: mail with LF and with DOS
// line ends, mail whose lines end in CR CR LF (every CR there has to be dropped
// before the search), mail that talks about Polldeck ("PD" every few hundred
// bytes), and a message where every line holds a datastring.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "datastring/scanner.h"

namespace {

constexpr std::size_t kSize = std::size_t{256} << 20;
constexpr std::size_t kBlock = std::size_t{4} << 20;

// The shipped example message with LF line ends.
std::string example() {
  std::ifstream in(POLLDECK_SOURCE_DIR "/examples/message.txt", std::ios::binary);
  std::string text;
  for (auto c = std::istreambuf_iterator<char>(in); c != std::istreambuf_iterator<char>(); ++c)
    if (*c != '\r') text += *c;
  return text;
}

// Copies of the example message, each with a tagline of its own, so that the
// search meets "... P" often; every line ends in line_end.
std::string mail(const std::string& line_end) {
  std::string one = example();
  std::string text;
  for (unsigned i = 0; text.size() < kSize; ++i) {
    text += one;
    text +=
        i % 3 ? "... Please do not feed the sysop.\n\n" : "... PDQ means pretty darn quick.\n\n";
  }
  std::string ended;
  ended.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n')
      ended += line_end;
    else
      ended += c;
  }
  return ended;
}

// The mail with LF line ends, with "PD-string", "PDF" or "PD" (some after
// "e.g." or "i.e.") after a blank every 200 to 600 bytes, as in an echo area
// that discusses Polldeck.
std::string aboutPolldeck() {
  const std::string text = mail("\n");
  const char* const words[] = {"PD-string ", "e.g. PDF ", "PD ", "i.e. PD-string "};
  std::string planted;
  planted.reserve(text.size() + text.size() / 64);
  std::size_t at = 0;
  for (unsigned i = 0;; ++i) {
    std::size_t blank = text.find(' ', at + 200 + (i * 7919) % 401);
    if (blank == std::string::npos) break;
    planted.append(text, at, blank + 1 - at);
    planted += words[i % 4];
    at = blank + 1;
  }
  planted.append(text, at, std::string::npos);
  return planted;
}

std::string datastrings() {
  std::string text;
  while (text.size() < kSize) text += "... PD001:CADADBDAACKCBBBA\n";
  return text;
}

void scan(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    MarkerScanner scanner;
    std::string_view rest(text);
    while (!rest.empty() && scanner.feed(rest.substr(0, kBlock)))
      rest.remove_prefix(std::min(rest.size(), kBlock));
    MessageScan found;
    scanner.finish(found);
    benchmark::DoNotOptimize(found.found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void mailWithLF(benchmark::State& state) {
  static const std::string text = mail("\n");
  scan(state, text);
}

void mailWithCRLF(benchmark::State& state) {
  static const std::string text = mail("\r\n");
  scan(state, text);
}

void mailWithCRCRLF(benchmark::State& state) {
  static const std::string text = mail("\r\r\n");
  scan(state, text);
}

void mailAboutPolldeck(benchmark::State& state) {
  static const std::string text = aboutPolldeck();
  scan(state, text);
}

void everyLineADatastring(benchmark::State& state) {
  static const std::string text = datastrings();
  scan(state, text);
}

}  // namespace

BENCHMARK(mailWithLF)->Unit(benchmark::kMillisecond);
BENCHMARK(mailWithCRLF)->Unit(benchmark::kMillisecond);
BENCHMARK(mailWithCRCRLF)->Unit(benchmark::kMillisecond);
BENCHMARK(mailAboutPolldeck)->Unit(benchmark::kMillisecond);
BENCHMARK(everyLineADatastring)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
