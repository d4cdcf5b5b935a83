/*
 * Opens a base's files and wraps each in a function that reads it, either block after block or
 * from any offset. The returned functions own the stream and its buffer through shared pointers,
 * so copies of one function share a single file position and must not run at the same time.
 */
#include "messages/base_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

constexpr std::size_t kBlock = 256u << 10;

std::shared_ptr<std::ifstream> opened(const std::string& path) {
  // Checked before opening, because opening a named pipe would wait for a writer.
  if (!isRegularFile(path)) return nullptr;
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  return *file ? file : nullptr;
}

}  // namespace

bool fileBlocksOf(const std::string& path, NextBlock& next) {
  std::shared_ptr<std::ifstream> file = opened(path);
  if (!file) return false;
  auto buffer = std::make_shared<std::string>(kBlock, '\0');
  // Each call overwrites the same buffer, which ends the life of the view given before. At the end
  // gcount is 0, so the view is empty.
  next = [file, buffer]() -> std::string_view {
    file->read(&(*buffer)[0], static_cast<std::streamsize>(buffer->size()));
    return std::string_view(buffer->data(), static_cast<std::size_t>(file->gcount()));
  };
  return true;
}

namespace {

// The bytes of a file read from any place, a window of them held: a base's
// texts mostly come one after another, so most reads take no system call.
struct PlacedFile {
  std::shared_ptr<std::ifstream> file;
  std::uint64_t size = 0;
  std::string window;
  std::uint64_t window_at = 0;

  bool readAt(std::uint64_t at, std::size_t n, char* into) {
    // A read that ran into the file's end leaves the stream failed, and seekg would then do
    // nothing.
    file->clear();
    file->seekg(static_cast<std::streamoff>(at));
    file->read(into, static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(file->gcount()) == n;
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
  std::shared_ptr<std::ifstream> file = opened(path);
  if (!file) return false;
  file->seekg(0, std::ios::end);
  std::streamoff size = file->tellg();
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
