/*
 * Rebuilds a tree of mail parts from calls made in the order the parts stand, then walks it for
 * what a reader sees. Entries of From gather until the next addMailMessage turns them into its
 * sender. Each new part gets a number that indexes mail.given, while mail.open keeps the path down
 * to the last part and so decides what can still grow. Once the tree stands, wantedMail names what
 * is still needed, addMailContent fills it in, and shownMail gives the text.
 */
#include "mail/given.h"

namespace {

using Shape = MailPart::Shape;

// Where part number n stands among the open parts; -1 when it is not open.
int openAt(const GivenMail& mail, int n) {
  // The result is a place in mail.open, not a part number. A number found here was handed out by
  // numbered, so callers can index mail.given with it.
  for (std::size_t i = mail.open.size(); i-- > 0;)
    if (mail.open[i].number == n) return static_cast<int>(i);
  return -1;
}

// The open parts after the one at at are given all they hold.
void closeAfter(GivenMail& mail, int at) {
  while (mail.open.size() > static_cast<std::size_t>(at) + 1) mail.open.pop_back();
}

// A new part, numbered next.
int numbered(GivenMail& mail, MailPart& part) {
  part.content = mail.given.size();
  mail.given.emplace_back();
  return static_cast<int>(part.content);
}

}  // namespace

void addMailFrom(GivenMail& mail, FromEntry entry, std::string_view address) {
  if (entry == FromEntry::kMember && !mail.from.empty() && mail.from.back().group)
    mail.from.back().members.emplace_back(address);
  else if (entry == FromEntry::kGroup)
    mail.from.push_back({{}, true, {}});
  else
    mail.from.push_back({std::string(address), false, {}});
}

int addMailMessage(GivenMail& mail, int in, double date) {
  MailMessage start;
  start.sender = mailSender(mail.from);
  // The entries are used up even when the message is refused below, so they cannot pass to a later
  // one.
  mail.from.clear();
  dateMail(start, date);
  if (in == -1) {
    mail.messages.emplace_back();
    MailPart& message = mail.messages.back();
    message.shape = Shape::kMessage;
    message.start = std::move(start);
    int n = numbered(mail, message);
    mail.given[static_cast<std::size_t>(n)].message = true;
    // Growing mail.messages may move the earlier messages, so the old path, whose pointers could
    // now dangle, is replaced whole. Depth -1 puts the message's body at depth 0.
    mail.open = {{n, -1, &message}};
    return n;
  }
  int at = openAt(mail, in);
  if (at < 0) return -1;
  GivenMail::Open holder = mail.open[static_cast<std::size_t>(at)];
  // A message part takes its message once; a second one for the same part is refused.
  if (holder.part->shape != Shape::kMessage || mail.given[static_cast<std::size_t>(in)].message ||
      holder.depth > kDeepestPart)
    return -1;
  closeAfter(mail, at);
  holder.part->start = std::move(start);
  mail.given[static_cast<std::size_t>(in)].message = true;
  return in;
}

int addMailPart(GivenMail& mail, int in, std::string_view type, std::string_view format,
                std::string_view delsp, std::string_view disposition) {
  int at = openAt(mail, in);
  if (at < 0) return -1;
  GivenMail::Open holder = mail.open[static_cast<std::size_t>(at)];
  Shape shape = holder.part->shape;
  // A message takes one part, its body, and not before the message itself is given. If message 0
  // has multipart 1 as its body, further parts go in 1, and another one for 0 is refused.
  if (holder.depth > kDeepestPart || shape == Shape::kLeaf ||
      (shape == Shape::kMessage &&
       (!mail.given[static_cast<std::size_t>(in)].message || !holder.part->parts.empty())))
    return -1;
  // This must come before the new part is added: growing parts may move its siblings, and
  // mail.open must no longer point to any of them.
  closeAfter(mail, at);
  holder.part->parts.emplace_back();
  MailPart& part = holder.part->parts.back();
  if (type.empty()) type = "text/plain";
  // A type without its subtype is none that a reader shows.
  std::size_t slash = type.find('/');
  if (slash != std::string_view::npos) {
    part.type = type.substr(0, slash);
    part.subtype = type.substr(slash + 1);
  }
  part.format = format;
  part.delsp = delsp;
  part.disposition = disposition;
  // The parser takes a multipart apart, and gives a message/rfc822 part's
  // message whole, for its caller to take apart in its turn.
  if (isMailType(part, "multipart", "*"))
    part.shape = Shape::kMultipart;
  else if (isMailType(part, "message", "rfc822"))
    part.shape = Shape::kMessage;
  int n = numbered(mail, part);
  mail.open.push_back({n, holder.depth + 1, &part});
  return n;
}

WantedMail wantedMail(const GivenMail& mail) {
  WantedMail wanted;
  for (const MailPart& message : mail.messages) {
    // Content is listed even when it has been given already, but a nested message drops out once
    // it is given, and its own parts are then looked at.
    MailWalk::shownParts(message, [&](const MailPart& part) {
      int n = static_cast<int>(part.content);
      // A message given without a body is one its parser could not read.
      if (part.shape != Shape::kMessage)
        wanted.contents.push_back(n);
      else if (!mail.given[part.content].message)
        wanted.messages.push_back(n);
    });
  }
  return wanted;
}

void addMailContent(GivenMail& mail, int part, std::string_view bytes) {
  // A number that was never handed out is ignored; giving a part's content again replaces it.
  if (part >= 0 && static_cast<std::size_t>(part) < mail.given.size())
    mail.given[static_cast<std::size_t>(part)].content = bytes;
}

std::vector<ShownMessage> shownMail(const GivenMail& mail) {
  std::vector<ShownMessage> shown;
  MailSink sink;
  // Each message the walk reports opens an entry, and the text that follows is added to the latest
  // one.
  sink.message = [&shown](const MailMessage& m) {
    shown.push_back({m.sender, m.dated ? m.date : 0, {}});
  };
  sink.text = [&shown](std::string_view text) {
    if (!shown.empty()) shown.back().text += text;
    return true;
  };
  MailWalk walk(sink, [&mail](const MailPart& leaf, MailWalk& to) {
    to.take(mail.given[leaf.content].content);
  });
  for (const MailPart& message : mail.messages) walk.show(message);
  return shown;
}
