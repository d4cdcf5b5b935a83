#include "mail/parts.h"

#include "ascii.h"
#include "mail/flowed.h"
#include "mail/html.h"

namespace {

using Shape = MailPart::Shape;

bool isAttachment(const MailPart& part) { return sameWord(part.disposition, "attachment"); }

// A part that holds a message its parser could read.
bool holdsMessage(const MailPart& part) {
  return part.shape == Shape::kMessage && !part.parts.empty();
}

// The part of a multipart/alternative that a reader shows: its plain text,
// else the first other part that can be shown (HTML, or a multipart or message
// holding some); null when there is none.
const MailPart* shownAlternative(const MailPart& alternative) {
  const MailPart* instead = nullptr;
  for (const MailPart& part : alternative.parts) {
    if (isAttachment(part)) continue;
    if (isMailType(part, "text", "plain")) return &part;
    if (!instead && (isMailType(part, "text", "*") || part.shape != Shape::kLeaf)) instead = &part;
  }
  return instead;
}

}  // namespace

bool isMailType(const MailPart& part, std::string_view type, std::string_view subtype) {
  return sameWord(part.type, type) && (subtype == "*" || sameWord(part.subtype, subtype));
}

// A text part's text as a reader sees it: HTML reduced to its text, format=
// flowed joined, any other text as it stands.
struct ShownText {
  explicit ShownText(const MailPart& part)
      : html(isMailType(part, "text", "html")),
        flowed(!html && isMailType(part, "text", "plain") && sameWord(part.format, "flowed")),
        flowed_text(sameWord(part.delsp, "yes")) {}

  void take(std::string_view piece, std::string& out) {
    if (html)
      html_text.take(piece, out);
    else if (flowed)
      flowed_text.take(piece, out);
    else
      out.append(piece);
  }
  void finish(std::string& out) {
    if (html) html_text.finish(out);
    if (flowed) flowed_text.finish(out);
  }

  bool html, flowed;
  HtmlText html_text;
  FlowedText flowed_text;
};

bool MailWalk::show(const MailPart& message) {
  startMessage(message.start);
  if (!message.parts.empty()) walk(message.parts.front(), 0);
  announced = nullptr;
  return !stopped;
}

void MailWalk::shownParts(const MailPart& message,
                          const std::function<void(const MailPart&)>& each) {
  // Nothing is read, so the sink hears nothing.
  MailSink quiet;
  MailWalk walk(quiet, [&each](const MailPart& part, MailWalk&) { each(part); });
  walk.unread = each;
  walk.show(message);
}

void MailWalk::give(std::string_view text) {
  if (text.empty() || stopped) return;
  line_open = text.back() != '\n';
  if (!sink.text(text)) stopped = true;
}

// A part or message starts on a line of its own.
void MailWalk::newLine() {
  if (line_open) give("\n");
}

void MailWalk::startMessage(const MailMessage& message) {
  newLine();
  announced = &message;
  if (sink.message) sink.message(message);
}

void MailWalk::walk(const MailPart& part, int depth) {
  if (stopped || depth > kDeepestPart || isAttachment(part)) return;
  switch (part.shape) {
    case Shape::kMessage:
      if (!part.parts.empty())
        walk(part.parts.front(), depth + 1);
      else if (unread)
        unread(part);
      return;
    case Shape::kMultipart:
      if (isMailType(part, "multipart", "alternative")) {
        if (const MailPart* shown = shownAlternative(part)) walk(*shown, depth + 1);
      } else if (isMailType(part, "multipart", "digest")) {
        walkDigest(part, depth);
      } else {
        for (const MailPart& inner : part.parts) {
          if (stopped) return;
          walk(inner, depth + 1);
        }
      }
      return;
    case Shape::kLeaf:
      if (isMailType(part, "text", "*")) showText(part);
      return;
  }
}

// The messages of a digest are messages of their own, each from its own
// writer; what follows the digest is the message's that holds it again.
void MailWalk::walkDigest(const MailPart& digest, int depth) {
  const MailMessage* holder = announced;
  bool met = false;
  for (const MailPart& part : digest.parts) {
    if (stopped) return;
    if (!holdsMessage(part) || isAttachment(part) || depth + 1 > kDeepestPart) {
      walk(part, depth + 1);
      continue;
    }
    startMessage(part.start);
    met = true;
    walk(part.parts.front(), depth + 2);
  }
  if (met && holder && !stopped) startMessage(*holder);
}

// A text part as its reader sees it, made piece by piece as its content comes.
void MailWalk::showText(const MailPart& leaf) {
  newLine();
  if (stopped) return;
  ShownText text(leaf);
  shown = &text;
  content(leaf, *this);
  shown = nullptr;
  text.finish(converted);
  give(converted);
  converted.clear();
}

bool MailWalk::take(std::string_view piece) {
  if (!shown || stopped) return false;
  shown->take(piece, converted);
  give(converted);
  converted.clear();
  return !stopped;
}
