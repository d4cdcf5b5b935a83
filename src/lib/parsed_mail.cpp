// Mail a caller's own MIME parser took apart, read and counted as the program
// reads mail: the parts are given as the parser took them, and the mail
// module's walk decides what a reader sees of them.
#include <cmath>
#include <cstdint>
#include <memory>

#include "datastring/scanner.h"
#include "lib/handles.h"
#include "mail/given.h"
#include "mail/mail.h"
#include "mail/mailbox.h"
#include "questionnaire/questionnaire.h"

// Collects the pieces of a parsed mail in one GivenMail, then reads or counts the messages a
// reader would see in it. Callers add From entries before the message they belong to, then its
// parts, and use the returned part numbers to place what follows. They ask which contents and
// nested messages are wanted, supply them, and ask again. Reading and counting both start from
// shownMail, which works on whatever has been given so far.
struct polldeck_mail {
  GivenMail given;
};

namespace {

// The messages' texts searched as READ searches a mail: each one's text in
// turn, a Ctrl-Z ending only its own.
MessageScan scanShown(const std::vector<ShownMessage>& messages) {
  MarkerScanner scanner;
  for (const ShownMessage& message : messages) {
    // Marks the boundary before each text is fed, so that what ended the previous text does not
    // carry over into this one.
    scanner.nextMessage();
    scanner.feed(message.text);
  }
  MessageScan scan;
  scanner.finish(scan);
  // No file is opened on this path, so the scan is marked as opened by hand.
  scan.opened = true;
  return scan;
}

// Building a string_view from a null pointer is undefined, so optional C strings pass through here
// first.
std::string_view orEmpty(const char* text) { return text ? std::string_view(text) : ""; }

size_t copiedInto(const std::vector<int>& numbers, int* parts, size_t capacity) {
  // Copies what fits but returns the full count: numbers {3, 5, 8} with capacity 2 store 3 and 5
  // and return 3. A NULL parts just counts, so a caller can size its array first.
  for (size_t i = 0; parts && i < capacity && i < numbers.size(); ++i) parts[i] = numbers[i];
  return numbers.size();
}

}  // namespace

extern "C" {

int polldeck_is_mail(const char* bytes, size_t size) {
  if (!bytes && size) return 0;
  try {
    return looksLikeMail(bytesOf(bytes, size)) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

size_t polldeck_mailbox_messages(const char* bytes, size_t size, size_t* bounds, size_t capacity) {
  std::string_view mailbox = bytesOf(bytes, size);
  if (!startsMailbox(mailbox)) return 0;
  MailboxCutter cutter(mailbox);
  std::int64_t start = 0, end = 0;
  size_t count = 0;
  // The loop runs on after bounds is full, so that the result is the total number of messages.
  for (; cutter.next(start, end); ++count) {
    if (!bounds || count >= capacity) continue;
    // Each message takes two slots, so bounds must have room for 2 * capacity values; the second
    // message fills bounds[2] and bounds[3].
    bounds[2 * count] = static_cast<size_t>(start);
    bounds[2 * count + 1] = static_cast<size_t>(end);
  }
  return count;
}

// The nothrow form gives NULL when the handle cannot be allocated, where a plain new would throw
// into C.
polldeck_mail* polldeck_mail_new(void) { return new (std::nothrow) polldeck_mail; }

void polldeck_mail_free(polldeck_mail* mail) { delete mail; }

int polldeck_mail_from(polldeck_mail* mail, polldeck_from entry, const char* address) {
  // The range is checked before the cast to FromEntry, so the values of that enum must match those
  // of polldeck_from.
  if (!mail || entry < POLLDECK_FROM_MAILBOX || entry > POLLDECK_FROM_MEMBER)
    return POLLDECK_INVALID;
  try {
    addMailFrom(mail->given, static_cast<FromEntry>(entry), orEmpty(address));
    return POLLDECK_OK;
  } catch (const std::bad_alloc&) {
    return POLLDECK_NO_MEMORY;
  }
}

int polldeck_mail_message(polldeck_mail* mail, int part, double date) {
  if (!mail) return -1;
  try {
    return addMailMessage(mail->given, part, date);
  } catch (const std::bad_alloc&) {
    // Running out of memory looks the same to the caller as a refused message, since part numbers
    // leave only -1 for failure.
    return -1;
  }
}

int polldeck_mail_part(polldeck_mail* mail, int in, const char* type, const char* format,
                       const char* delsp, const char* disposition) {
  if (!mail) return -1;
  try {
    return addMailPart(mail->given, in, orEmpty(type), orEmpty(format), orEmpty(delsp),
                       orEmpty(disposition));
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

size_t polldeck_mail_contents(const polldeck_mail* mail, int* parts, size_t capacity) {
  // The wanted list is worked out anew on each call, so it reflects parts added since the last
  // one; a caller that asks for the count first should add nothing before fetching the numbers.
  return mail ? copiedInto(wantedMail(mail->given).contents, parts, capacity) : 0;
}

size_t polldeck_mail_unread(const polldeck_mail* mail, int* parts, size_t capacity) {
  return mail ? copiedInto(wantedMail(mail->given).messages, parts, capacity) : 0;
}

int polldeck_mail_content(polldeck_mail* mail, int part, const char* bytes, size_t size) {
  if (!mail || (!bytes && size)) return POLLDECK_INVALID;
  try {
    addMailContent(mail->given, part, bytesOf(bytes, size));
    return POLLDECK_OK;
  } catch (const std::bad_alloc&) {
    return POLLDECK_NO_MEMORY;
  }
}

size_t polldeck_mail_shown(const polldeck_mail* mail) {
  return mail ? shownMail(mail->given).size() : 0;
}

int polldeck_mail_read(polldeck_set* set, const polldeck_mail* mail, polldeck_profile** profile) {
  if (!set || !mail || !profile) return POLLDECK_INVALID;
  // The shown messages become a MessageScan, so from here on parsed mail takes the same path as
  // other readings through readScan.
  return guarded(set->error,
                 [&] { return readScan(*set, scanShown(shownMail(mail->given)), profile); });
}

int polldeck_tally_add_mail(polldeck_tally* tally, const polldeck_mail* mail) {
  if (!tally || !mail) return POLLDECK_INVALID;
  return guarded(tally->error, [&] {
    for (const ShownMessage& message : shownMail(mail->given))
      pollMail(tally->poll, message.sender, message.date, message.text);
    // The votes have changed, so the cached settled count is dropped. This comes before the
    // failure test because messages counted ahead of a malformed questionnaire still alter the
    // figures.
    tally->settled_known = false;
    if (tally->poll.failed) return fail(tally->error, POLLDECK_MALFORMED, kWrongCfgMessage);
    return static_cast<int>(POLLDECK_OK);
  });
}

}  // extern "C"
