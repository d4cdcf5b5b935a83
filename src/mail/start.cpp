// Telling mail by its start where the header block runs on past the first
// block that a reader of the file sees.
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "blocks.h"
#include "mail/mail.h"
#include "mail/spool.h"

namespace {

// How much of the header block is read at a time.
constexpr std::size_t kLook = std::size_t{1} << 20;

// Copies first and what source gives after it into a temporary file, which
// source then reads from its start. False when source has been read but no
// copy could be made: source then gives nothing more, and tells it failed.
bool readFromCopy(BlockSource& source, std::string_view& first) {
  int copy = temporaryFile();
  if (copy < 0) return false;
  bool copied = writeAll(copy, first);
  for (std::string_view block = source.next(); copied && !block.empty(); block = source.next())
    copied = writeAll(copy, block);
  copied = copied && !source.failed();
  // Opened again by its name under /dev/fd, which it keeps there though it has
  // none in its folder, the copy is read as any other file is.
  auto blocks = std::make_shared<FileBlocks>();
  bool opened = copied && blocks->open("/dev/fd/" + std::to_string(copy));
  ::close(copy);
  if (!opened) {
    // What went wrong is still told in source's own words (a decoder's).
    source =
        BlockSource{[] { return std::string_view(); }, [] { return true; }, source.failure, -1};
    first = {};
    return false;
  }
  source = blocksOf(blocks);
  first = source.next();
  return true;
}

}  // namespace

bool isMail(BlockSource& source, std::string_view& first) {
  MailStart start;
  if (!start.feed(first)) return start.mail();
  // The start seen so far is first, however source goes on.
  off_t at = static_cast<off_t>(first.size());
  if (source.seekable_fd < 0 && !readFromCopy(source, first)) return false;
  // The rest of the header block is read where it lies, so that source still
  // gives the file's blocks from where it stands.
  std::vector<char> look(kLook);
  for (;;) {
    ssize_t n = ::pread(source.seekable_fd, look.data(), look.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return start.mail();
    at += n;
    if (!start.feed(std::string_view(look.data(), static_cast<std::size_t>(n))))
      return start.mail();
  }
}
