// Telling mail by its start where the header block runs on past the first
// block that a reader of the file sees.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "dostext.h"
#include "mail/mail.h"
#include "mail/spool.h"

namespace {

// How much of the header block is read at a time.
constexpr std::size_t kLook = std::size_t{1} << 20;

// Copies first and what in gives after it into a temporary file, which in then
// reads from its start. False when in has been read but no copy could be made.
bool readFromCopy(FileBlocks& in, std::string_view& first) {
  int copy = temporaryFile();
  if (copy < 0) return false;
  bool copied = writeAll(copy, first);
  for (std::string_view block = in.next(); copied && !block.empty(); block = in.next())
    copied = writeAll(copy, block);
  copied = copied && !in.failed();
  // Opened again by its name under /dev/fd, which it keeps there though it has
  // none in its folder, the copy is read as any other file is.
  bool opened = copied && in.open("/dev/fd/" + std::to_string(copy));
  ::close(copy);
  if (!opened) {
    in.close();
    in.error = true;
    first = {};
    return false;
  }
  first = in.next();
  return true;
}

}  // namespace

bool isMail(FileBlocks& in, std::string_view& first) {
  MailStart start;
  if (!start.feed(first) || !in.file) return start.mail();
  struct stat st;
  if (::fstat(fileno(in.file), &st) != 0) return false;
  off_t at;
  if (S_ISREG(st.st_mode)) {
    at = in.window ? static_cast<off_t>(in.offset) : ::ftello(in.file);
    if (at < 0) return false;
  } else {
    at = static_cast<off_t>(first.size());
    if (!readFromCopy(in, first)) return false;
  }
  // The rest of the header block is read where it lies, so that in still
  // gives the file's blocks from where it stands.
  int fd = fileno(in.file);
  std::vector<char> look(kLook);
  for (;;) {
    ssize_t n = ::pread(fd, look.data(), look.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return start.mail();
    at += n;
    if (!start.feed(std::string_view(look.data(), static_cast<std::size_t>(n))))
      return start.mail();
  }
}
