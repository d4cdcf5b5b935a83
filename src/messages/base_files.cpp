#include "messages/base_files.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

constexpr std::size_t kBlock = 256u << 10;

std::shared_ptr<std::ifstream> opened(const std::string& path) {
  if (!isRegularFile(path)) return nullptr;
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  return *file ? file : nullptr;
}

}  // namespace

bool fileBlocksOf(const std::string& path, NextBlock& next) {
  std::shared_ptr<std::ifstream> file = opened(path);
  if (!file) return false;
  auto buffer = std::make_shared<std::string>(kBlock, '\0');
  next = [file, buffer]() -> std::string_view {
    file->read(&(*buffer)[0], static_cast<std::streamsize>(buffer->size()));
    return std::string_view(buffer->data(), static_cast<std::size_t>(file->gcount()));
  };
  return true;
}

bool placedBytesOf(const std::string& path, PlacedBytes& bytes) {
  std::shared_ptr<std::ifstream> file = opened(path);
  if (!file) return false;
  file->seekg(0, std::ios::end);
  std::streamoff size = file->tellg();
  if (size < 0) return false;
  bytes.size = static_cast<std::uint64_t>(size);
  bytes.read = [file](std::uint64_t at, std::size_t n, std::string& into) {
    file->clear();
    file->seekg(static_cast<std::streamoff>(at));
    std::size_t from = into.size();
    into.resize(from + n);
    file->read(&into[from], static_cast<std::streamsize>(n));
    bool whole = static_cast<std::size_t>(file->gcount()) == n;
    if (!whole) into.resize(from);
    return whole;
  };
  return true;
}
