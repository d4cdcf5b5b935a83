// Windows has no mail reader to hand the cutter a file; only the page's and
// the tests' mailboxes in memory are cut there.
#include "mail/mailbox.h"
#include "mail/mailbox_platform.h"

std::size_t readFileAt(int, std::int64_t, char*, std::size_t, bool& failed) {
  failed = true;
  return 0;
}

int openAgain(int) { return -1; }
bool opensAgain(int) { return false; }
