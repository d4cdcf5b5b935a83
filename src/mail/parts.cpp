#include "mail/parts.h"

#include "mail/flowed.h"
#include "mail/html.h"

namespace {

using Shape = MailPart::Shape;

// MIME's words (types, parameter values, dispositions) are the same in any
// case, in ASCII.
bool sameWord(std::string_view written, std::string_view word) {
  if (written.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = written[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// subtype "*" stands for any.
bool isType(const MailPart& part, std::string_view type, std::string_view subtype) {
  return sameWord(part.type, type) && (subtype == "*" || sameWord(part.subtype, subtype));
}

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
    if (isType(part, "text", "plain")) return &part;
    if (!instead && (isType(part, "text", "*") || part.shape != Shape::kLeaf)) instead = &part;
  }
  return instead;
}

}  // namespace

bool MailWalk::show(const MailPart& message) {
  startMessage(message.start);
  if (!message.parts.empty()) walk(message.parts.front(), 0);
  announced = nullptr;
  return !stopped;
}

void MailWalk::shownParts(const MailPart& message,
                          const std::function<void(const MailPart&)>& leaf) {
  MailSink quiet;
  quiet.text = [](std::string_view) { return true; };
  MailWalk walk(quiet, [&leaf](const MailPart& part, const std::function<bool(std::string_view)>&) {
    leaf(part);
  });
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
      if (!part.parts.empty()) walk(part.parts.front(), depth + 1);
      return;
    case Shape::kMultipart:
      if (isType(part, "multipart", "alternative")) {
        if (const MailPart* shown = shownAlternative(part)) walk(*shown, depth + 1);
      } else if (isType(part, "multipart", "digest")) {
        walkDigest(part, depth);
      } else {
        for (const MailPart& inner : part.parts) {
          if (stopped) return;
          walk(inner, depth + 1);
        }
      }
      return;
    case Shape::kLeaf:
      if (isType(part, "text", "*")) showText(part);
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
  auto passing = [this, &leaf](auto convert) {
    content(leaf, [this, &convert](std::string_view piece) {
      convert(piece);
      give(converted);
      converted.clear();
      return !stopped;
    });
  };
  if (isType(leaf, "text", "html")) {
    HtmlText html;
    passing([&](std::string_view piece) { html.take(piece, converted); });
    html.finish(converted);
  } else if (isType(leaf, "text", "plain") && sameWord(leaf.format, "flowed")) {
    FlowedText flowed(sameWord(leaf.delsp, "yes"));
    passing([&](std::string_view piece) { flowed.take(piece, converted); });
    flowed.finish(converted);
  } else {
    content(leaf, [this](std::string_view piece) {
      give(piece);
      return !stopped;
    });
  }
  give(converted);
  converted.clear();
}
