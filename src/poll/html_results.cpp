// POLL's report as one self-contained HTML page: no scripts and nothing it
// loads, bars drawn with CSS, readable on a phone and on paper.
#include "charset.h"
#include "format.h"
#include "own_file.h"
#include "poll/escape.h"
#include "poll/results.h"

namespace {

// Fixed text with no value from the tally in it. It leaves body open, and htmlResults closes it
// after the last section. The bars are background colours, which browsers usually leave out when
// printing; print-color-adjust:exact asks for them, or paper would show empty bar cells.
const char* const kHead =
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Polldeck poll results</title>\n"
    "<style>\n"
    "body{font-family:sans-serif;max-width:48rem;margin:0 auto;padding:1rem;color:#111}\n"
    "table{border-collapse:collapse;width:100%;margin-bottom:1.5rem}\n"
    "caption{text-align:left;font-weight:bold;padding:.5rem 0}\n"
    "th{text-align:left;font-weight:normal;padding:.2rem .5rem .2rem 0;width:40%}\n"
    "td{padding:.2rem .5rem;white-space:nowrap}\n"
    "td.num{text-align:right;width:4rem}\n"
    "td.bar{width:40%}\n"
    ".bar span{display:block;height:1rem;background:#2a7;"
    "-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
    ".notcounted{color:#555}\n"
    "@media (max-width:30rem){th{width:auto}td.bar{width:30%}}\n"
    "@media print{body{max-width:none}table{page-break-inside:avoid}}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<h1>Polldeck poll results</h1>\n";

// The page says it is UTF-8, so a questionnaire written in charset is shown
// converted, as a UTF-8 terminal shows it.
std::string pageText(std::string_view text, const std::string& charset) {
  // Text that is valid UTF-8 already is taken as it stands, whatever charset says, since
  // converting it a second time would garble it. Escaping comes last, so that it covers converted
  // text as well.
  return htmlEscaped(utf8ErrorAt(text) == std::string_view::npos ? std::string(text)
                                                                 : toUtf8(text, charset));
}

std::string row(const std::string& text, long long votes, long long writers,
                const std::string& charset) {
  // The share serves twice, as the figure shown and as the CSS width: 1 vote of 6 writers gives
  // "16.7%" for both. With no writers it is "0.0%", still a valid width.
  return "<tr><th scope=\"row\">" + pageText(text, charset) + "</th><td class=\"num\">" +
         std::to_string(votes) + "</td><td class=\"num\">" + share(votes, writers) +
         "</td><td class=\"bar\"><span style=\"width:" + share(votes, writers) +
         "\"></span></td></tr>\n";
}

std::string notCounted(const QuestionnaireTally& t) {
  std::string rows;
  // what goes into the page unescaped, so it has to be fixed text.
  auto add = [&](const char* what, long long n) {
    if (n > 0)
      rows += std::string("<tr><th scope=\"row\">") + what + "</th><td class=\"num\">" +
              std::to_string(n) + "</td></tr>\n";
  };
  add("too short", t.too_short);
  add("tampered", t.tampered);
  add("questionnaire missing", t.not_found);
  // Without this, a questionnaire whose votes all counted would get a caption over an empty table.
  if (rows.empty()) return "";
  return "<table class=\"notcounted\">\n<caption>Not counted</caption>\n" + rows + "</table>\n";
}

std::string section(const QuestionnaireTally& t, const std::string& charset) {
  std::string html = "<section>\n<h2>Questionnaire PD" + htmlEscaped(t.number) + ": ";
  // For a missing questionnaire addVote raises only not_found, so there are no answers to list and
  // the section ends after that count.
  if (t.missing)
    return html + htmlEscaped(t.path) + " is missing</h2>\n" + notCounted(t) + "</section>\n";
  html += format("%lld writer%s</h2>\n", t.writers, t.writers == 1 ? "" : "s");
  for (int q = 0; q < t.cfg.questions; ++q) {
    html += "<table>\n<caption>" + format("%d. ", q + 1) +
            pageText(questionText(t.cfg, q), charset) + "</caption>\n";
    std::size_t group = answerGroupStart(t.cfg, q);
    const std::vector<long long>& votes = t.votes[static_cast<std::size_t>(q)];
    for (std::size_t n = 0; n < votes.size(); ++n)
      html += row(entryText(t.cfg, group + n), votes[n], t.writers, charset);
    // Registered writers are part of writers but gave the last question no answer, so its table
    // accounts for them here: 2 of 10 writers show as 2 and 20.0%.
    if (q == t.cfg.questions - 1 && t.registered > 0)
      html += row("no answer (registration)", t.registered, t.writers, charset);
    html += "</table>\n";
  }
  return html + notCounted(t) + "</section>\n";
}

}  // namespace

std::string htmlResults(const PollTally& tally, const std::string& charset) {
  std::string html = std::string(kHtmlResultsFirstLine) + kHead;
  if (tally.plain_votes)
    html += "<p>Votes: in plain message files every distinct datastring counts once.</p>\n";
  if (tally.mail_votes)
    html += "<p>Votes: in mail one per sender, from their latest message.</p>\n";
  if (tally.base_votes)
    html +=
        "<p>Votes: in message bases one per writer (name and address), from their latest "
        "message.</p>\n";
  // The map sorts its keys as text, so a number "10" would come before "9".
  for (const auto& [number, t] : tally.questionnaires) html += section(t, charset);
  return html + "</body>\n</html>\n";
}
