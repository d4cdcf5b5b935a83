// POLL's report as text: plain, quoted for a reply, or with colour.
#include <algorithm>

#include "charset.h"
#include "format.h"
#include "poll/results.h"
#include "polldeck.h"
#include "safe_text.h"

namespace {

// Answer texts are cut to this many characters, so that a quoted line with
// its count, share and bar stays within 79 columns.
constexpr std::size_t kTextColumn = 36;
// Question texts are wrapped at this width, for the same reason.
constexpr std::size_t kLineWidth = 75;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool isUtf8(const std::string& text) { return utf8ErrorAt(text) == std::string_view::npos; }

// The places a terminal shows text in: characters of UTF-8 text, bytes of
// any other (a DOS code page has one byte a character).
std::size_t columns(const std::string& text) {
  if (!isUtf8(text)) return text.size();
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return !isContinuation(static_cast<unsigned char>(c));
  }));
}

// The first n columns of text, never half a UTF-8 character.
std::string firstColumns(const std::string& text, std::size_t n) {
  if (!isUtf8(text)) return text.substr(0, n);
  std::size_t at = 0;
  for (std::size_t shown = 0; at < text.size(); ++at) {
    if (isContinuation(static_cast<unsigned char>(text[at]))) continue;
    if (shown++ == n) break;
  }
  return text.substr(0, at);
}

std::string fitted(const std::string& text, std::size_t width) {
  if (columns(text) <= width) return text + std::string(width - columns(text), ' ');
  return firstColumns(text, width - 3) + "...";
}

// text wrapped at blanks into lines of at most width columns; the lines after
// the first are indented by indent blanks.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent) {
  std::string out;
  std::string rest = text;
  std::size_t room = width;
  while (columns(rest) > room) {
    std::string head = firstColumns(rest, room);
    std::size_t blank = head.rfind(' ');
    std::size_t cut = blank == std::string::npos || blank == 0 ? head.size() : blank;
    out += rest.substr(0, cut) + "\n" + std::string(indent, ' ');
    // The blanks the line was broken at do not start the next one.
    rest = rest.substr(std::min(rest.find_first_not_of(' ', cut), rest.size()));
    room = width - indent;
  }
  return out + rest;
}

std::string howVotesCounted(const PollTally& tally) {
  std::string text;
  if (tally.plain_votes)
    text += "Votes: in plain message files every distinct datastring counts once.\n";
  if (tally.mail_votes) text += "Votes: in mail one per sender, from their latest message.\n";
  if (tally.base_votes)
    text +=
        "Votes: in message bases one per writer (name and address), from their latest message.\n";
  return text;
}

std::string answerLine(const std::string& text, long long votes, long long writers) {
  std::string bar(static_cast<std::size_t>(barLength(votes, writers)), '#');
  std::string line = "   " + fitted(text, kTextColumn) +
                     format(" %6lld %6s", votes, share(votes, writers).c_str());
  return line + (bar.empty() ? "" : " " + bar) + "\n";
}

std::string notCounted(const QuestionnaireTally& t) {
  std::string lines;
  auto add = [&](const std::string& what, long long n) {
    if (n > 0) lines += "   " + fitted(what, kTextColumn) + format(" %6lld\n", n);
  };
  add("too short", t.too_short);
  add("tampered", t.tampered);
  add("questionnaire missing", t.not_found);
  return lines.empty() ? "" : "Not counted:\n" + lines + "\n";
}

std::string questionnaireResults(const QuestionnaireTally& t, ReportStyle style, TextRule shown) {
  std::string text = "Questionnaire PD" + safeText(t.number) + ": ";
  if (t.missing) return text + safeText(t.path) + " is missing\n\n" + notCounted(t);
  text += format("%lld writer%s\n\n", t.writers, t.writers == 1 ? "" : "s");
  for (int q = 0; q < t.cfg.questions; ++q) {
    std::string question =
        wrapped(format("%d. ", q + 1) + shown(questionText(t.cfg, q)), kLineWidth, 3);
    text += style == ReportStyle::kAnsi ? "\x1b[32m" + question + "\x1b[0m\n" : question + "\n";
    std::size_t group = answerGroupStart(t.cfg, q);
    const std::vector<long long>& votes = t.votes[static_cast<std::size_t>(q)];
    for (std::size_t n = 0; n < votes.size(); ++n)
      text += answerLine(shown(entryText(t.cfg, group + n)), votes[n], t.writers);
    if (q == t.cfg.questions - 1 && t.registered > 0)
      text += answerLine("no answer (registration)", t.registered, t.writers);
    text += "\n";
  }
  return text + notCounted(t);
}

}  // namespace

int barLength(long long votes, long long writers) {
  if (writers <= 0 || votes <= 0) return 0;
  // Rounded to the nearest whole character, a half up, in whole numbers: the
  // program then needs no mathematics library to be loaded when it starts.
  return static_cast<int>((2 * votes * kBarWidth + writers) / (2 * writers));
}

std::string share(long long votes, long long writers) {
  double percent = writers > 0 ? 100.0 * static_cast<double>(votes) / writers : 0.0;
  return format("%.1f%%", percent);
}

std::string textResults(const PollTally& tally, ReportStyle style, TextRule shown) {
  std::string text = std::string(PD_SIGN) + howVotesCounted(tally) + "\n";
  for (const auto& [number, t] : tally.questionnaires)
    text += questionnaireResults(t, style, shown);
  return style == ReportStyle::kMail ? quoted(text) : text;
}
