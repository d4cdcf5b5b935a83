/*
 * Gathers mail into a PageMail and hands the finished texts to the scanner and the poll.
 * startMailMessage opens a message and addMailPart appends each converted part to the last one, so
 * calls must follow the order of the mail. scanMail and pollPageMail then only read those texts.
 * mailboxMessages works apart from this, cutting raw bytes into ranges.
 */
#include "web/mail.h"

#include <cstdint>

#include "mail/flowed.h"
#include "mail/html.h"
#include "mail/mailbox.h"

// The match is exact, case included: "HTML" gives kPlain.
PartKind partKindFor(std::string_view name) {
  if (name == "html") return PartKind::kHtml;
  if (name == "flowed") return PartKind::kFlowed;
  if (name == "flowed-delsp") return PartKind::kFlowedDelSp;
  return PartKind::kPlain;
}

namespace {

// A part or message starts on a line of its own, as the program's reader
// gives them, so that their lines do not run together.
void newLine(PageMail& mail) {
  if (mail.messages.empty()) return;
  std::string& text = mail.messages.back().text;
  if (!text.empty() && text.back() != '\n') text += '\n';
}

}  // namespace

void startMailMessage(PageMail& mail, const std::string& sender, long long date) {
  // Must come before the push, since it ends the text of the last message: "abc" becomes "abc\n".
  newLine(mail);
  mail.messages.push_back({sender, date, {}});
}

void addMailPart(PageMail& mail, std::string_view bytes, PartKind kind) {
  // A part given before any message gets one with no sender and date 0, so that back() below has
  // an element.
  if (mail.messages.empty()) mail.messages.emplace_back();
  newLine(mail);
  std::string& text = mail.messages.back().text;
  switch (kind) {
    case PartKind::kHtml: {
      HtmlText html;
      html.take(bytes, text);
      html.finish(text);
      return;
    }
    case PartKind::kFlowed:
    case PartKind::kFlowedDelSp: {
      FlowedText flowed(kind == PartKind::kFlowedDelSp);
      flowed.take(bytes, text);
      flowed.finish(text);
      return;
    }
    default:
      text.append(bytes);
  }
}

MessageScan scanMail(const PageMail& mail) {
  MarkerScanner scanner;
  for (const PageMail::Message& message : mail.messages) {
    scanner.nextMessage();
    scanner.feed(message.text);
  }
  MessageScan scan;
  scanner.finish(scan);
  scan.opened = true;
  return scan;
}

void pollPageMail(ShelfPoll& poll, const PageMail& mail) {
  for (const PageMail::Message& message : mail.messages)
    pollMail(poll, message.sender, message.date, message.text);
}

std::vector<std::pair<std::size_t, std::size_t>> mailboxMessages(std::string_view bytes) {
  std::vector<std::pair<std::size_t, std::size_t>> messages;
  if (!startsMailbox(bytes)) return messages;
  MailboxCutter cutter(bytes);
  std::int64_t start = 0, end = 0;
  while (cutter.next(start, end))
    messages.emplace_back(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
  return messages;
}
