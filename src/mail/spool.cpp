/*
 * Makes a temporary file without a name and writes whole buffers to a descriptor, which the caller
 * closes.
 */
#include "mail/spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

int temporaryFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder && *folder ? folder : "/tmp") + "/polldeck-mail-XXXXXX";
  int fd = ::mkstemp(&name[0]);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // write may take only part of the bytes; the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
