// Mail taken apart by a MIME parser outside the program (the page's and the
// npm package's postal-mime), given here part by part as it took them; which
// of them a reader sees, and the text they show, are decided by the mail
// module's walk, as in the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/message_start.h"
#include "mail/parts.h"

struct GivenMail {
  std::vector<MailPart> messages;  // the file's, each as the part that holds it
  // By part number, in the order given: each part's content, and whether a
  // part that holds a message has been given it.
  struct Given {
    std::string content;
    bool message = false;
  };
  std::vector<Given> given;
  // The last part given and the parts that hold it, up to its message of the
  // file: only these can be given more.
  struct Open {
    int number;
    int depth;
    MailPart* part;
  };
  std::vector<Open> open;
  std::vector<MailAddress> from;  // of the message given next
};

// Parts are given in the order they stand, each one followed by what it
// holds, so that only a part still open can take more.

// Gives the next entry of From of the message given next, as its parser
// took the field apart: a mailbox's address, a group, or the address
// of a mailbox that the group given before names (one given before any group
// stands as a mailbox).
enum class FromEntry { kMailbox, kGroup, kMember };
void addMailFrom(GivenMail& mail, FromEntry entry, std::string_view address);

// Gives a message: the file's next one when in is -1, else the one part in
// holds (a message/rfc822 part); its writer is told from the From given
// since the message before (see mailSender), and date is the time its parser
// read Date as (see dateMail). Returns the number of the part that holds it,
// under which its body is given; -1 when in holds no message still to be
// given or lies too deep for a reader to see what it holds.
int addMailMessage(GivenMail& mail, int in, double date);

// Gives the next part of the multipart in, or the body of the message in:
// type is Content-Type's value (text/plain when empty), format and delsp its
// parameters, disposition Content-Disposition's value. Returns its number; -1
// when in holds no more parts or the part lies deeper than a reader reads
// (then what it holds is not wanted either).
int addMailPart(GivenMail& mail, int in, std::string_view type, std::string_view format,
                std::string_view delsp, std::string_view disposition);

// What a reader would read of the mail given, in turn: the text parts whose
// content it shows, and the message/rfc822 parts whose message it would show
// but which has not been given.
struct WantedMail {
  std::vector<int> contents;
  std::vector<int> messages;
};
WantedMail wantedMail(const GivenMail& mail);

// Gives the content of part number part, decoded from its transfer encoding.
void addMailContent(GivenMail& mail, int part, std::string_view bytes);

// The mail's messages as its reader shows them.
struct ShownMessage {
  std::string sender;  // the first address in From; empty when there is none
  long long date = 0;  // seconds since 1970; 0 when unknown
  std::string text;
};
std::vector<ShownMessage> shownMail(const GivenMail& mail);
