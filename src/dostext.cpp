#include "dostext.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "dostext_platform.h"

std::size_t toDosText(const char* stored, std::size_t n, char* text, bool& ends) {
  if (const void* z = std::memchr(stored, kCtrlZ, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(z) - stored);
    ends = true;
  }
  std::size_t kept = 0;
  std::size_t at = 0;
  while (at < n) {
    const void* cr = std::memchr(stored + at, kCarriageReturn, n - at);
    std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - stored) : n;
    if (text + kept != stored + at) std::memmove(text + kept, stored + at, end - at);
    kept += end - at;
    at = end + 1;
  }
  return kept;
}

bool readRawFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  if (path.empty() || isFolder(path)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<char> block(1 << 16);
  while (std::size_t n = std::fread(block.data(), 1, block.size(), file))
    bytes.append(block.data(), n);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

bool readDosFile(const std::string& path, std::string& text) {
  if (!readRawFile(path, text)) return false;
  bool ends = false;
  text.resize(toDosText(text.data(), text.size(), &text[0], ends));
  return true;
}

bool dosBytesBeginWith(std::string_view bytes, std::string_view start) {
  std::string text;
  bool ends = false;
  for (std::size_t at = 0; at < bytes.size() && text.size() < start.size() && !ends; at += 512) {
    std::string block(bytes.substr(at, 512));
    text.append(block.data(), toDosText(block.data(), block.size(), &block[0], ends));
  }
  return std::string_view(text).substr(0, start.size()) == start;
}

bool dosTextBeginsWith(const std::string& path, std::string_view start) {
  if (path.empty() || isFolder(path)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string text;
  bool ends = false;
  char block[512];
  while (text.size() < start.size() && !ends) {
    std::size_t n = std::fread(block, 1, sizeof block, file);
    if (n == 0) break;
    text.append(block, toDosText(block, n, block, ends));
  }
  std::fclose(file);
  return std::string_view(text).substr(0, start.size()) == start;
}

DosOutput::~DosOutput() { close(); }

bool DosOutput::open(const std::string& path) {
  close();
  error = false;
  if (path.empty() || isFolder(path)) return false;
  file = std::fopen(path.c_str(), "wb");
  return file != nullptr;
}

bool DosOutput::openToRewrite(const std::string& path) {
  close();
  error = false;
  if (path.empty() || isFolder(path)) return false;
  file = openForRewriting(path, cut_at_close);
  return file != nullptr;
}

std::string dosFileBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

void DosOutput::write(std::string_view text) {
  if (!file) return;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view piece = text.substr(0, nl);
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size())
      error = true;
    if (nl == std::string_view::npos) break;
    if (std::fwrite("\r\n", 1, 2, file) != 2) error = true;
    text.remove_prefix(nl + 1);
  }
}

void DosOutput::flush() {
  if (file && std::fflush(file) != 0) error = true;
}

bool DosOutput::close() {
  if (file) {
    if (std::fflush(file) != 0 || std::ferror(file)) error = true;
    if (cut_at_close && !cutBehindWritten(file)) error = true;
    if (std::fclose(file) != 0) error = true;
    file = nullptr;
  }
  cut_at_close = false;
  return !error;
}

namespace {

// A name for the new file beside path that no other run is likely to pick:
// random, so that names left over from interrupted saves never use them up.
// The process and a clock are mixed in, so that even a source of randomness
// that repeats itself in every process gives each run other names.
std::string besideName(const std::string& path) {
  static unsigned long long counter = 0;
  static std::random_device device;
  unsigned long long noise = (static_cast<unsigned long long>(device()) << 32) ^ device();
  noise ^=
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  noise ^= processNumber() << 40;
  noise += ++counter * 0x9E3779B97F4A7C15ull;
  static const char digits[] = "0123456789abcdef";
  std::string name = path + ".pd";
  for (int i = 0; i < 12; ++i, noise >>= 4) name += digits[noise & 15];
  return name + "~";
}

// A file that could not be opened for writing is not replaced behind its
// back either: a read-only datastring file stays as it is.
bool mayReplace(const std::string& path) {
  if (!pathExists(path)) return true;
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// Opens a new file beside path under a name no file has yet and sets temp to
// that name; nullptr when none can be made.
std::FILE* createBeside(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = besideName(path);
    if (std::FILE* file = createNew(temp, path)) return file;
    // A name another file has is skipped; any other failure would be the
    // same for every name.
    if (errno != EEXIST) break;
  }
  temp.clear();
  return nullptr;
}

// Holds the ending signals back while it lives.
struct EndingSignalsHeld {
  EndingSignalsHeld() { holdEndingSignals(); }
  ~EndingSignalsHeld() { releaseEndingSignals(); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// Owns the new file beside the target from its creation until it has been
// renamed over the target, and removes it on any other way out: a failed
// write, an exception, or one of the ending signals. A signal is held back
// while the name is being made known or retired, so it never finds a name
// half set.
struct NewFileBeside {
  explicit NewFileBeside(const std::string& target) {
    EndingSignalsHeld held;
    watchEndingSignals();
    file = createBeside(target, temp);
    if (file) setPendingFile(temp.c_str());
  }

  ~NewFileBeside() {
    if (file) std::fclose(file);
    EndingSignalsHeld held;
    if (!renamed && !temp.empty() && created()) std::remove(temp.c_str());
    setPendingFile(nullptr);
    unwatchEndingSignals();
  }

  NewFileBeside(const NewFileBeside&) = delete;
  NewFileBeside& operator=(const NewFileBeside&) = delete;

  bool created() const { return file != nullptr || closed; }

  // Closes the new file; false when what was written did not all reach it.
  bool close() {
    bool ok = std::fclose(file) == 0;
    file = nullptr;
    closed = true;
    return ok;
  }

  bool moveOver(const std::string& target) {
    EndingSignalsHeld held;
    renamed = renameOver(temp, target);
    if (renamed) setPendingFile(nullptr);
    return renamed;
  }

  std::string temp;
  std::FILE* file = nullptr;
  bool closed = false;
  bool renamed = false;
};

bool writeAll(std::FILE* file, const std::vector<std::string_view>& pieces) {
  for (std::string_view piece : pieces)
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size())
      return false;
  return std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace

bool replaceFile(const std::string& path, const std::vector<std::string_view>& pieces,
                 const AroundRename& around) {
  if (path.empty() || isFolder(path)) return false;
  std::string target = followLink(path);
  if (!mayReplace(target)) return false;
  NewFileBeside beside(target);
  if (!beside.file) return false;
  // On the disk before the rename, so a crash leaves the old text or the new.
  bool written = writeAll(beside.file, pieces) && syncToDisk(beside.file);
  if (before_rename_for_tests) before_rename_for_tests(beside.temp);
  written = beside.close() && written;
  if (!written || (around.before && !around.before(beside.temp))) return false;
  bool renamed = beside.moveOver(target);
  if (around.after) around.after(renamed);
  return renamed;
}

bool replaceDosFile(const std::string& path, std::string_view text) {
  std::string bytes = dosFileBytes(text);
  return replaceFile(path, {bytes});
}
