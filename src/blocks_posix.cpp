// The block reader on POSIX: a large regular file is mapped into memory one
// window at a time.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "blocks.h"
#include "blocks_platform.h"

namespace {

// Mapped windows this large keep the cost of mapping small against the cost of
// reading, and the memory they take small against what a run may use.
constexpr std::size_t kWindow = std::size_t{4} << 20;
constexpr std::size_t kSmallBuffer = std::size_t{1} << 16;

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
  ::_exit(FileBlocks::shrunk_status);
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

// Inside another program (the library) the bus error of a file cut short is
// not ours to catch, nor the run ours to end: files are read, never mapped.
#ifdef POLLDECK_LIBRARY
constexpr bool kMapsFiles = false;
#else
constexpr bool kMapsFiles = true;
#endif

// True when the tests have asked for this mapping to fail.
bool failMappingForTests() {
  int& left = FileBlocks::mappings_before_failure;
  return left >= 0 && left-- == 0;
}

void unmapWindow(FileBlocks& in) {
  if (in.window) ::munmap(in.window, in.window_size);
  in.window = nullptr;
}

// Waits until fd has bytes or its end to give, attending meanwhile to what
// else is awaited as soon as it is ready (a reader that died ends the run
// there and then).
void awaitReadable(int fd) {
  const AlsoAwaited& also = FileBlocks::also_awaited;
  for (;;) {
    std::vector<pollfd> fds{{fd, POLLIN, 0}};
    if (also.descriptors)
      for (int other : also.descriptors()) fds.push_back({other, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;  // the read says what is wrong
    }
    bool others = false;
    for (std::size_t i = 1; i < fds.size(); ++i) others = others || fds[i].revents != 0;
    if (others && also.attend) {
      // Its owner may let go of it meanwhile (the run ending there).
      std::function<void()> attend = also.attend;
      attend();
    }
    if (fds[0].revents != 0) return;
  }
}

}  // namespace

bool readsThroughDescriptor(const FileBlocks& in) {
  return !in.regular && FileBlocks::also_awaited.descriptors != nullptr;
}

std::size_t readAwaiting(FileBlocks& in) {
  int fd = fileno(in.file);
  std::size_t got = 0;
  while (got < in.buffer_size) {
    awaitReadable(fd);
    ssize_t n = ::read(fd, in.buffer.get() + got, in.buffer_size - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      // As fread: what came before the error is given first.
      if (got == 0) in.error = true;
      break;
    }
    if (n == 0) {
      in.ended = true;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool examineOpened(FileBlocks& in) {
  struct stat st;
  bool known = ::fstat(fileno(in.file), &st) == 0;
  if (known && S_ISDIR(st.st_mode)) return false;
  if (known && S_ISREG(st.st_mode)) {
    in.regular = true;
    in.size = static_cast<unsigned long long>(st.st_size);
    // A small file is read in one go, into a buffer that also sees its end.
    if (in.size < kWindow)
      in.buffer_size = std::max(static_cast<std::size_t>(in.size) + 1, kSmallBuffer);
  }
  return true;
}

void readStandardInputAsStored() {}

bool isRegularStream(std::FILE* file) {
  struct stat st;
  return ::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

bool mapNextWindow(FileBlocks& in, std::string_view& window) {
  unmapWindow(in);
  if (!kMapsFiles || in.size < kWindow || sizeof(off_t) < 8) return false;
  window = {};
  if (in.offset >= in.size) return true;
  in.window_size =
      static_cast<std::size_t>(in.size - in.offset < kWindow ? in.size - in.offset : kWindow);
  void* map = failMappingForTests() ? MAP_FAILED
                                    : ::mmap(nullptr, in.window_size, PROT_READ, MAP_PRIVATE,
                                             fileno(in.file), static_cast<off_t>(in.offset));
  if (map != MAP_FAILED) {
    watchForShrinking(&in.shrunk_message);
    ::madvise(map, in.window_size, MADV_SEQUENTIAL);
    in.window = map;
    in.offset += in.window_size;
    window = std::string_view(static_cast<const char*>(map), in.window_size);
    return true;
  }
  // A file that cannot be mapped is read from here on.
  in.size = 0;
  if (in.offset > 0 && ::fseeko(in.file, static_cast<off_t>(in.offset), SEEK_SET) != 0) {
    in.error = true;
    return true;
  }
  return false;
}

void closeMapping(FileBlocks& in) {
  if (in.window) ::munmap(in.window, in.window_size);
  stopWatchingForShrinking();
}

long long FileBlocks::sizeNow() const {
  struct stat st;
  if (!file || ::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}
