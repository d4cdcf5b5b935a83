#include "blocks.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Mapped windows this large keep the cost of mapping small against the cost of
// reading, and the memory they take small against what a run may use.
constexpr std::size_t kWindow = std::size_t{4} << 20;
// Smaller files, and files that cannot be mapped, are read in blocks of at most this.
constexpr std::size_t kBuffer = std::size_t{1} << 20;
constexpr std::size_t kSmallBuffer = std::size_t{1} << 16;

#ifndef _WIN32
// While a window is mapped, a bus error means the file was cut shorter under
// us. The run then ends with the reader's message rather than a crash; no
// output file is open while a message is being read.
const std::string* shrunk_report = nullptr;
struct sigaction previous_bus_action;

void endOnBusError(int) {
  if (shrunk_report) {
    ssize_t written = ::write(STDERR_FILENO, shrunk_report->data(), shrunk_report->size());
    (void)written;
  }
  ::_exit(1);
}

void watchForShrinking(const std::string* report) {
  if (shrunk_report) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = endOnBusError;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &previous_bus_action) == 0) shrunk_report = report;
}

void stopWatchingForShrinking() {
  if (!shrunk_report) return;
  ::sigaction(SIGBUS, &previous_bus_action, nullptr);
  shrunk_report = nullptr;
}

// True when the tests have asked for this mapping to fail.
bool failMappingForTests() {
  int& left = FileBlocks::mappings_before_failure;
  return left >= 0 && left-- == 0;
}
#endif

}  // namespace

FileBlocks::~FileBlocks() { close(); }

bool FileBlocks::open(const std::string& path) {
  close();
  error = false;
  if (path.empty()) return false;
  file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  buffer_size = kBuffer;
#ifndef _WIN32
  // A folder opens here too, but has no bytes to read.
  struct stat st;
  bool known = ::fstat(fileno(file), &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    close();
    return false;
  }
  if (known && S_ISREG(st.st_mode)) {
    regular = true;
    size = static_cast<unsigned long long>(st.st_size);
    // A small file is read in one go, into a buffer that also sees its end.
    if (size < kWindow) buffer_size = std::max(static_cast<std::size_t>(size) + 1, kSmallBuffer);
  }
#endif
  return true;
}

bool FileBlocks::openStandardInput() {
  close();
  error = false;
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  // Read in blocks, never mapped: what came before may have been read from it.
  file = stdin;
  borrowed = true;
#ifndef _WIN32
  struct stat st;
  regular = ::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
#endif
  buffer_size = kBuffer;
  return true;
}

std::string_view FileBlocks::next() {
  if (!file) return {};
#ifndef _WIN32
  if (window) ::munmap(window, window_size);
  window = nullptr;
  if (size >= kWindow && sizeof(off_t) >= 8) {
    if (offset >= size) return {};
    window_size = static_cast<std::size_t>(size - offset < kWindow ? size - offset : kWindow);
    void* map = failMappingForTests() ? MAP_FAILED
                                      : ::mmap(nullptr, window_size, PROT_READ, MAP_PRIVATE,
                                               fileno(file), static_cast<off_t>(offset));
    if (map != MAP_FAILED) {
      watchForShrinking(&shrunk_message);
      ::madvise(map, window_size, MADV_SEQUENTIAL);
      window = map;
      offset += window_size;
      return std::string_view(static_cast<const char*>(map), window_size);
    }
    // A file that cannot be mapped is read from here on.
    size = 0;
    if (offset > 0 && ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
      error = true;
      return {};
    }
  }
#endif
  // A terminal ends its input (Ctrl-D) for one read only, and a large fread
  // asks the system again: the end, once met, is where the text ends.
  if (std::feof(file)) return {};
  if (!buffer) buffer.reset(new char[buffer_size]);
  std::size_t got = std::fread(buffer.get(), 1, buffer_size, file);
  if (got == 0 && std::ferror(file)) error = true;
  return std::string_view(buffer.get(), got);
}

void FileBlocks::close() {
#ifndef _WIN32
  if (window) ::munmap(window, window_size);
  stopWatchingForShrinking();
#endif
  window = nullptr;
  if (file && !borrowed) std::fclose(file);
  file = nullptr;
  borrowed = false;
  regular = false;
  size = offset = 0;
}

BlockSource blocksOf(FileBlocks& in) {
  BlockSource source;
  source.next = [&in] { return in.next(); };
  source.failed = [&in] { return in.failed(); };
  if (in.regular) source.seekable_fd = fileno(in.file);
  return source;
}

BlockSource blocksOf(const std::shared_ptr<FileBlocks>& in) {
  BlockSource source = blocksOf(*in);
  source.next = [in] { return in->next(); };
  source.failed = [in] { return in->failed(); };
  return source;
}
