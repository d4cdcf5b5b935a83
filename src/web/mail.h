// Mail on the page: the page's MIME parser takes each message apart, and its
// parts come here to be turned into the text a mail reader shows, by the
// program's own rules, message by message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datastring/scanner.h"
#include "shelf/modes.h"

// How a text part is shown.
enum class PartKind { kPlain, kHtml, kFlowed, kFlowedDelSp };

// The part kind a name (plain, html, flowed, flowed-delsp) stands for; plain
// for any other.
PartKind partKindFor(std::string_view name);

struct PageMail {
  struct Message {
    std::string sender;  // the first address in From; empty when there is none
    long long date = 0;  // seconds since 1970; 0 when unknown
    std::string text;    // as its reader shows it
  };
  std::vector<Message> messages;
};

// Starts the mail's next message.
void startMailMessage(PageMail& mail, const std::string& sender, long long date);

// Adds a text part of the current message, decoded from its transfer
// encoding, on a line of its own.
void addMailPart(PageMail& mail, std::string_view bytes, PartKind kind);

// The mail searched as READ searches it: each message's text in turn, a
// Ctrl-Z ending only its own.
MessageScan scanMail(const PageMail& mail);

// Counts every message of the mail into poll, one vote per sender.
void pollPageMail(ShelfPoll& poll, const PageMail& mail);

// The messages of a mailbox held in memory, each one's bytes [start, end)
// after its separator line; none when bytes is no mailbox.
std::vector<std::pair<std::size_t, std::size_t>> mailboxMessages(std::string_view bytes);
