// The mail module's entry, which the program finds by name when it loads the
// module. Nothing but plain C crosses between the two.
#include "mail/module.h"

#include <new>
#include <string_view>
#include <type_traits>

#include "mail/reader.h"

extern "C" __attribute__((visibility("default"))) int polldeckMailInterface(void) {
  return kMailInterface;
}

extern "C" __attribute__((visibility("default"))) int polldeckReadMailMessage2(
    int fd, long long start, long long end, PolldeckMailSink* c) {
  try {
    MailSink sink;
    if (c->message)
      sink.message = [c](const MailMessage& m) {
        c->message(c->context, m.sender.c_str(), m.dated, m.date, m.date_text.c_str());
      };
    sink.text = [c](std::string_view text) {
      return c->text(c->context, text.data(), text.size()) != 0;
    };
    return readMailMessage(fd, start, end, sink) ? kMailRead : kMailUnreadable;
  } catch (const std::bad_alloc&) {
    return kMailNoMemory;
  } catch (...) {
    // Nothing of C++ crosses to the program: whatever else ended the reading
    // leaves the message unread.
    return kMailUnreadable;
  }
}

static_assert(std::is_same_v<decltype(polldeckMailInterface), PolldeckMailInterface>);
static_assert(std::is_same_v<decltype(polldeckReadMailMessage2), PolldeckReadMail>);
