// Who wrote a message and when, from its From and Date fields as either mail
// parser took them apart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mail/message_start.h"

namespace {

// The fields are filled by position: address, whether it is a group, members. A change of their
// order in MailAddress has to be followed here and in group.
MailAddress mailbox(const std::string& address) { return {address, false, {}}; }
MailAddress group(std::vector<std::string> members) { return {"", true, std::move(members)}; }

TEST(MailSender, TheFirstMailboxInFromAGroupsMembersIncluded) {
  const struct {
    const char* name;
    std::vector<MailAddress> from;
    const char* sender;
  } cases[] = {
      {"one mailbox", {mailbox("hanna@lantern.example")}, "hanna@lantern.example"},
      {"several mailboxes",
       {mailbox("tom@harbour.example"), mailbox("hanna@lantern.example")},
       "tom@harbour.example"},
      {"a mailbox without an address",
       {mailbox(""), mailbox("tom@harbour.example")},
       "tom@harbour.example"},
      {"a group's first member",
       {group({"hanna@lantern.example", "tom@harbour.example"})},
       "hanna@lantern.example"},
      {"an empty group, then a mailbox",
       {group({}), mailbox("tom@harbour.example")},
       "tom@harbour.example"},
      {"a member without an address",
       {group({"", "hanna@lantern.example"}), mailbox("tom@harbour.example")},
       "hanna@lantern.example"},
      {"a mailbox before a group",
       {mailbox("tom@harbour.example"), group({"hanna@lantern.example"})},
       "tom@harbour.example"},
      {"only an empty group", {group({})}, ""},
      {"no From", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.sender, mailSender(c.from)) << c.name;
}

// Fractions are rounded down, not toward zero: -0.5 gives -1, where a plain cast would give 0.
// Both limits of 8.64e12 seconds still count as dates, and one second more does not. NAN needs a
// case of its own because it compares false with either limit.
TEST(MailDate, TheTimeItsParserReadOrNone) {
  const struct {
    double seconds;
    bool dated;
    std::int64_t date;
  } cases[] = {
      {1678694400, true, 1678694400},
      {0, true, 0},  // 1970 itself is a date
      {1678694400.75, true, 1678694400},
      {-0.5, true, -1},  // within the second before 1970
      {8.64e12, true, 8640000000000},
      {-8.64e12, true, -8640000000000},
      {8.64e12 + 1, false, 0},
      {1e300, false, 0},
      {NAN, false, 0},
      {INFINITY, false, 0},
      {-INFINITY, false, 0},
  };
  for (const auto& c : cases) {
    MailMessage start;
    // Starts as the opposite of what is expected, and date as 7, which no case expects, so
    // dateMail has to set both fields, also when there is no date.
    start.dated = !c.dated;
    start.date = 7;
    dateMail(start, c.seconds);
    EXPECT_EQ(c.dated, start.dated) << c.seconds;
    EXPECT_EQ(c.date, start.date) << c.seconds;
  }
}

}  // namespace
