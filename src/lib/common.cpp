// The library's strings, statuses and file reading.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "charset.h"
#include "lib/handles.h"
#include "safe_text.h"

namespace {

// Turns the program's results, styles and messages into what C callers get: a status, an error
// text without trailing line ends, and malloc'd strings. Mode functions report a ModeResult, which
// statusOf maps to a status while fail stores the message in the handle's error. The table below
// is indexed by polldeck_status, so its rows must keep the enum's order, from POLLDECK_OK at 0 to
// POLLDECK_UNPLACED at 10.
const char* const kStatusTexts[] = {
    "OK",
    "No Polldeck datastring was found",
    "The questionnaire is missing",
    "The questionnaire's header is malformed",
    "A file or folder cannot be read",
    "Not a questionnaire file name (PD<number>.cfg)",
    "No such question or answer",
    "Invalid argument",
    "Not enough memory",
    "This kind of message can't be read here",
    "The datastring cannot be changed where it stands",
};

}  // namespace

std::string inUtf8(std::string_view text) { return utf8Lines(text, kDosCodePage); }

std::string inUtf8Safe(std::string_view text) { return safeText(inUtf8(text)); }

bool styleOf(polldeck_style style, ReportStyle& chosen) {
  static const ReportStyle kStyles[] = {ReportStyle::kPlain, ReportStyle::kAnsi, ReportStyle::kMail,
                                        ReportStyle::kHtml, ReportStyle::kCsv};
  int at = static_cast<int>(style);
  // The value comes from C and may be any integer, so it is checked before it indexes the table:
  // -1 and 5 are refused, and chosen stays untouched.
  if (at < 0 || at >= static_cast<int>(sizeof kStyles / sizeof *kStyles)) return false;
  chosen = kStyles[at];
  return true;
}

int fail(std::string& error, int status, const std::string& message) {
  error = message;
  return status;
}

int statusOf(const ModeResult& result, std::string& error) {
  struct KindRow {
    ModeKind kind;
    int status;
  };
  static const KindRow kFailures[] = {
      {ModeKind::kNotFound, POLLDECK_NOT_FOUND},
      {ModeKind::kMissing, POLLDECK_MISSING},
      {ModeKind::kMalformed, POLLDECK_MALFORMED},
  };
  // Kinds outside the table count as success here, kUnplaced among them, so editWithFile has to
  // test for that one itself.
  for (const KindRow& row : kFailures) {
    if (result.kind != row.kind) continue;
    std::string message = result.text;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return fail(error, row.status, message);
  }
  return POLLDECK_OK;
}

bool handOut(const std::string& text, char** out) {
  // Memory comes from malloc because polldeck_free releases it with free. The extra byte holds the
  // terminator, and copying by size keeps NUL bytes inside the text.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  *out = copy;
  return true;
}

ScanOptions libraryScan(std::string& notices) {
  notices.clear();
  ScanOptions options;
  options.readers = 1;
  options.refuse_plain_mail = true;
  // The callback holds a reference to notices, so that string must outlive every use of the
  // options or of a sink given this callback.
  options.notice = [&notices](const std::string& line) { notices += line + "\n"; };
  return options;
}

void readLikeLibrary(MessageSink& sink, std::string& notices) {
  ScanOptions options = libraryScan(notices);
  sink.refuse_plain_mail = options.refuse_plain_mail;
  sink.notice = options.notice;
}

bool readWholeFile(const char* path, std::string& bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
  if (!file) return false;
  bytes.clear();
  char block[1 << 16];
  for (;;) {
    std::size_t got = std::fread(block, 1, sizeof block, file.get());
    bytes.append(block, got);
    // A short block means the end or an error, and ferror decides which. A file of exactly 65536
    // bytes takes a second read, which gets 0 bytes and ends the loop. After an error bytes still
    // holds what was read before it.
    if (got < sizeof block) return !std::ferror(file.get());
  }
}

int readingFailed(std::string& error, bool refused, std::string failure) {
  while (!failure.empty() && failure.back() == '\n') failure.pop_back();
  return fail(error, refused ? POLLDECK_UNSUPPORTED : POLLDECK_UNREADABLE, failure);
}

extern "C" {

polldeck_style polldeck_style_named(const char* word) {
  static const polldeck_style kStyles[] = {POLLDECK_STYLE_NOANSI, POLLDECK_STYLE_ANSI,
                                           POLLDECK_STYLE_MAIL, POLLDECK_STYLE_HTML,
                                           POLLDECK_STYLE_CSV};
  ReportStyle named = pollStyleFor(word ? word : "");
  // Searches styleOf's mapping backwards, so the pairing of the two enums is kept in one place.
  for (polldeck_style style : kStyles) {
    ReportStyle chosen;
    if (styleOf(style, chosen) && chosen == named) return style;
  }
  return POLLDECK_STYLE_NOANSI;
}

const char* polldeck_status_text(int status) {
  // Negative values are refused before the cast, which would make them huge; 11 is the first value
  // past the table.
  if (status < 0 || static_cast<std::size_t>(status) >= sizeof kStatusTexts / sizeof *kStatusTexts)
    return "Unknown status";
  return kStatusTexts[status];
}

void polldeck_free(char* text) { std::free(text); }

const char* polldeck_version(void) { return POLLDECK_VERSION; }

}  // extern "C"
