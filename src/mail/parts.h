// A mail message's parts as its MIME parser took it apart, and the one walk
// over them that decides what a mail reader shows of it: which parts, in which
// order, how each one's text is made, and where a message of its own starts.
// The program's mail module builds the parts from GMime's objects, the page
// from what its own parser gives; neither decides what a reader sees.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mail.h"

// As deep as the walk reads: a part nested deeper is left out, and so need not
// be taken apart. A message's body is at depth 0, each part of a multipart and
// the body of a message held in a part one deeper than what holds it.
inline constexpr int kDeepestPart = 1024;

struct MailPart {
  // A part with content of its own; a multipart; a part that holds a message
  // (a forwarded one, or one of a digest), as its parser told them apart.
  enum class Shape { kLeaf, kMultipart, kMessage };
  Shape shape = Shape::kLeaf;
  // Content-Type's type and subtype, and its format and delsp parameters, as
  // written (in any case); empty when there is none.
  std::string type, subtype, format, delsp;
  std::string disposition;  // Content-Disposition's value, as written
  // A multipart's parts; the message's body, for a part that holds a message.
  std::vector<MailPart> parts;
  MailMessage start;        // who wrote the message held, and when
  std::size_t content = 0;  // the number its builder knows the part (a leaf's content) by
};

// Whether part's type is type/subtype, in any case; subtype "*" stands for any.
bool isMailType(const MailPart& part, std::string_view type, std::string_view subtype);

struct MailWalk;

// Gives a leaf's content, decoded from its transfer encoding, to walk piece by
// piece (MailWalk::take), until take returns false.
using PartContent = std::function<void(const MailPart& leaf, MailWalk& walk)>;

// What a mail reader shows of a file's messages, handed to sink: each message
// as it starts (a digest's messages too, as messages of their own, and the one
// that holds the digest again after it), and then the text of its parts in
// the order they are shown, each on a line of its own. A part marked as an
// attachment is left out, and any part that is not text; of a multipart/
// alternative its text/plain part shows, else the first other text, multipart
// or message; a forwarded message shows where it stands; an HTML part is
// reduced to its text and format=flowed is joined. The bytes themselves are
// passed on as they are.
struct MailWalk {
  MailWalk(MailSink& to, PartContent from) : sink(to), content(std::move(from)) {}

  // Shows the next message of the file, a part that holds it (Shape::kMessage).
  // False once the sink has stopped the reading.
  bool show(const MailPart& message);
  // What showing message would read, in turn: each text part whose content
  // it would show, and each part it would show the message of that is not
  // there (one that holds a message but no body).
  static void shownParts(const MailPart& message, const std::function<void(const MailPart&)>& each);

  // Takes the next piece of the content being shown; false once the sink has
  // stopped the reading.
  bool take(std::string_view piece);

  MailSink& sink;
  PartContent content;
  bool stopped = false;
  bool line_open = false;                       // the text so far does not end with a newline
  const MailMessage* announced = nullptr;       // the message whose text is being given
  std::function<void(const MailPart&)> unread;  // hears of a message reached that is not there
  std::string converted;                        // a piece of text as shown
  struct ShownText* shown = nullptr;            // the text part being shown

  void give(std::string_view text);
  void newLine();
  void startMessage(const MailMessage& message);
  void walk(const MailPart& part, int depth);
  void walkDigest(const MailPart& digest, int depth);
  void showText(const MailPart& leaf);
};
