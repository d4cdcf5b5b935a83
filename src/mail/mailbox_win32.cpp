// Windows has no mail reader to hand the cutter a file; only the page's and
// the tests' mailboxes in memory are cut there. A message base's files are
// read from any place here all the same.
#include <io.h>

#include <algorithm>
#include <cstdio>

#include "mail/mailbox.h"
#include "mail/mailbox_platform.h"

std::size_t readFileAt(int fd, std::int64_t from, char* into, std::size_t n, bool& failed) {
  if (_lseeki64(fd, from, SEEK_SET) < 0) {
    failed = true;
    return 0;
  }
  std::size_t got = 0;
  while (got < n) {
    // _read counts in unsigned int.
    unsigned int part = static_cast<unsigned int>(std::min<std::size_t>(n - got, 1u << 30));
    int r = _read(fd, into + got, part);
    if (r < 0) failed = true;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

std::int64_t fileSizeOf(int fd) { return _filelengthi64(fd); }

int openAgain(int) { return -1; }
bool opensAgain(int) { return false; }
