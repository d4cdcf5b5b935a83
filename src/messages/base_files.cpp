#include "messages/base_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "blocks.h"
#include "exit.h"
#include "mail/mailbox_platform.h"

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

constexpr std::size_t kBlock = 256u << 10;

// Through the block reader, as every message file is read, and without the
// C++ streams, which would bring their locales into the page's core.
std::shared_ptr<FileBlocks> opened(const std::string& path) {
  if (!isRegularFile(path)) return nullptr;
  auto file = std::make_shared<FileBlocks>();
  if (!file->open(path)) return nullptr;
  // A file cut shorter while it is mapped ends the run as a message file does.
  file->shrunk_message = cantOpenMessage(path) + "\n";
  return file;
}

}  // namespace

bool fileBlocksOf(const std::string& path, NextBlock& next) {
  std::shared_ptr<FileBlocks> file = opened(path);
  if (!file) return false;
  next = [file] { return file->next(); };
  return true;
}

namespace {

// The bytes of a file read from any place, a window of them held: a base's
// texts mostly come one after another, so most reads take no system call.
struct PlacedFile {
  std::shared_ptr<FileBlocks> file;
  std::uint64_t size = 0;
  std::string window;
  std::uint64_t window_at = 0;

  bool readAt(std::uint64_t at, std::size_t n, char* into) {
    bool failed = false;
    return readFileAt(fileno(file->file), static_cast<std::int64_t>(at), into, n, failed) == n &&
           !failed;
  }

  bool read(std::uint64_t at, std::size_t n, std::string& into) {
    if (at < window_at || at + n > window_at + window.size()) {
      if (n > kBlock) {
        std::size_t from = into.size();
        into.resize(from + n);
        if (readAt(at, n, &into[from])) return true;
        into.resize(from);
        return false;
      }
      // The window starts at the offset asked for and stops at the file's end: with size 300000
      // and at 200000 it holds 100000 bytes, not 262144.
      window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - at)));
      window_at = at;
      if (!readAt(at, window.size(), &window[0])) {
        // Emptied so that no later read is served from bytes that never arrived.
        window.clear();
        return false;
      }
    }
    into.append(window, static_cast<std::size_t>(at - window_at), n);
    return true;
  }
};

}  // namespace

bool placedBytesOf(const std::string& path, PlacedBytes& bytes) {
  std::shared_ptr<FileBlocks> file = opened(path);
  if (!file) return false;
  std::int64_t size = fileSizeOf(fileno(file->file));
  if (size < 0) return false;
  auto placed = std::make_shared<PlacedFile>();
  placed->file = file;
  placed->size = static_cast<std::uint64_t>(size);
  bytes.size = placed->size;
  bytes.read = [placed](std::uint64_t at, std::size_t n, std::string& into) {
    return placed->read(at, n, into);
  };
  return true;
}
