#include "dostext.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr char kCtrlZ = 26;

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

std::size_t DosInput::read(char* buf, std::size_t cap) {
  while (file && !ended && cap > 0) {
    std::size_t got = std::fread(buf, 1, cap, file);
    if (got == 0) {
      if (std::ferror(file)) error = true;
      ended = true;
      break;
    }
    // Drop every CR in place and stop at the first Ctrl-Z.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < got; ++i) {
      char c = buf[i];
      if (c == kCtrlZ) {
        ended = true;
        break;
      }
      if (c != '\r') buf[kept++] = c;
    }
    if (kept > 0) return kept;
  }
  return 0;
}

void DosInput::close() {
  if (file) std::fclose(file);
  file = nullptr;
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
  text.clear();
  DosInput in;
  if (!in.open(path)) return false;
  std::vector<char> block(1 << 16);
  while (std::size_t n = in.read(block.data(), block.size())) text.append(block.data(), n);
  return !in.failed();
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
