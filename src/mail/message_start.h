// Who wrote a message and when, told from its From and Date fields as its
// mail parser read them. The program's mail module hands over GMime's
// reading, the page postal-mime's; which address is the writer's and what
// makes a message dated are decided here, for both.
#pragma once

#include <string>
#include <vector>

#include "mail/mail.h"

// One entry of a From field as its parser took it apart: a mailbox, or a
// group and the mailboxes it names.
struct MailAddress {
  std::string address;               // a mailbox's address; empty when its parser found none
  bool group = false;                // a group, whose own address is none
  std::vector<std::string> members;  // a group's mailboxes' addresses, in order
};

// The writer of a message whose From holds from: the first mailbox's address,
// a group's members standing where the group does; empty when there is none.
std::string mailSender(const std::vector<MailAddress>& from);

// Dates start at the time its parser read Date as, in seconds since 1970 UTC,
// within the second it falls in. Not a number, when there was no Date or its
// parser could not read it, leaves start undated; so does a time beyond
// 100 million days either side of 1970, which no date reaches.
void dateMail(MailMessage& start, double seconds);
