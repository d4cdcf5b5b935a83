#include "dostext.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool isFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

DosInput::~DosInput() { close(); }

bool DosInput::open(const std::string& path) {
  close();
  ended = error = false;
  if (path.empty() || isFolder(path)) return false;
  file = std::fopen(path.c_str(), "rb");
  return file != nullptr;
}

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

std::size_t DosInput::read(char* buf, std::size_t cap) {
  while (file && !ended && cap > 0) {
    std::size_t got = std::fread(buf, 1, cap, file);
    if (got == 0) {
      if (std::ferror(file)) error = true;
      ended = true;
      break;
    }
    if (std::size_t kept = toDosText(buf, got, buf, ended)) return kept;
  }
  return 0;
}

void DosInput::close() {
  if (file) std::fclose(file);
  file = nullptr;
}

bool readDosFile(const std::string& path, std::string& text) {
  text.clear();
  DosInput in;
  if (!in.open(path)) return false;
  std::vector<char> block(1 << 16);
  while (std::size_t n = in.read(block.data(), block.size())) text.append(block.data(), n);
  return !in.failed();
}

namespace {

// Mapped windows this large keep the cost of mapping small against the cost of
// reading, and the memory they take small against what a run may use.
constexpr std::size_t kWindow = std::size_t{4} << 20;
// Smaller files, and files that cannot be mapped, are read in blocks of at most this.
constexpr std::size_t kBuffer = std::size_t{1} << 20;
constexpr std::size_t kSmallBuffer = std::size_t{1} << 16;

}  // namespace

FileBlocks::~FileBlocks() { close(); }

bool FileBlocks::open(const std::string& path) {
  close();
  error = false;
  if (path.empty() || isFolder(path)) return false;
  file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  buffer_size = kBuffer;
#ifndef _WIN32
  struct stat st;
  if (::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) {
    size = static_cast<unsigned long long>(st.st_size);
    // A small file is read in one go, into a buffer that also sees its end.
    if (size < kWindow) buffer_size = std::max(static_cast<std::size_t>(size) + 1, kSmallBuffer);
  }
#endif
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
    void* map = ::mmap(nullptr, window_size, PROT_READ, MAP_PRIVATE, fileno(file),
                       static_cast<off_t>(offset));
    if (map != MAP_FAILED) {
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
  if (!buffer) buffer.reset(new char[buffer_size]);
  std::size_t got = std::fread(buffer.get(), 1, buffer_size, file);
  if (got == 0 && std::ferror(file)) error = true;
  return std::string_view(buffer.get(), got);
}

void FileBlocks::close() {
#ifndef _WIN32
  if (window) ::munmap(window, window_size);
#endif
  window = nullptr;
  if (file) std::fclose(file);
  file = nullptr;
  size = offset = 0;
}

DosOutput::~DosOutput() { close(); }

bool DosOutput::open(const std::string& path) {
  close();
  error = false;
  if (path.empty() || isFolder(path)) return false;
  file = std::fopen(path.c_str(), "wb");
  return file != nullptr;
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
    if (std::fclose(file) != 0) error = true;
    file = nullptr;
  }
  return !error;
}

namespace {

// A name for the new file beside path that no other file has yet.
std::string besideName(const std::string& path, int attempt) {
  return path + ".pd" + std::to_string(attempt) + "~";
}

bool renameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void keepPermissions(const std::string& from, const std::string& to) {
#ifndef _WIN32
  struct stat st;
  if (::stat(from.c_str(), &st) == 0) ::chmod(to.c_str(), st.st_mode & 07777);
#else
  (void)from;
  (void)to;
#endif
}

}  // namespace

bool replaceDosFile(const std::string& path, std::string_view text) {
  if (path.empty() || isFolder(path)) return false;
  std::string temp;
  std::FILE* probe = nullptr;
  for (int attempt = 0; attempt < 100 && !probe; ++attempt) {
    temp = besideName(path, attempt);
    std::error_code ec;
    if (std::filesystem::exists(temp, ec) || ec) continue;
    probe = std::fopen(temp.c_str(), "wb");
  }
  if (!probe) return false;
  DosOutput out;
  out.file = probe;
  out.write(text);
  bool written = out.close();
  if (written) keepPermissions(path, temp);
  if (!written || !renameOver(temp, path)) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
