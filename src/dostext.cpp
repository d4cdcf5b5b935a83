#include "dostext.h"

#include <cstring>
#include <vector>

#include "dostext_platform.h"

std::size_t toDosText(const char* stored, std::size_t n, char* text, bool& ends) {
  // ends is set here but not cleared, so a caller starts it as false and can carry it from block
  // to block.
  if (const void* z = std::memchr(stored, kCtrlZ, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(z) - stored);
    ends = true;
  }
  std::size_t kept = 0;
  std::size_t at = 0;
  while (at < n) {
    const void* cr = std::memchr(stored + at, kCarriageReturn, n - at);
    std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - stored) : n;
    // The ranges can overlap when text is stored itself, hence memmove. For "a\r\nb" the first run
    // keeps 1 character, then the 2 from index 2 move to index 1, and 3 is returned.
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
  // fread returns 0 at the end of the file and on failure alike; only the stream's error flag,
  // asked before fclose, tells them apart.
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
  // Counts the characters kept, not the bytes taken: a block full of CRs adds nothing, and the
  // next one is tried.
  for (std::size_t at = 0; at < bytes.size() && text.size() < start.size() && !ends; at += 512) {
    std::string block(bytes.substr(at, 512));
    text.append(block.data(), toDosText(block.data(), block.size(), &block[0], ends));
  }
  return std::string_view(text).substr(0, start.size()) == start;
}

bool dosTextStart(const std::string& path, std::size_t most, std::string& text) {
  text.clear();
  if (path.empty() || isFolder(path)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ends = false;
  char block[512];
  while (text.size() < most && !ends) {
    std::size_t n = std::fread(block, 1, sizeof block, file);
    if (n == 0) break;
    text.append(block, toDosText(block, n, block, ends));
  }
  bool read = !std::ferror(file);
  std::fclose(file);
  // The last block can overshoot: with most at 10, a block of 512 plain characters is cut back to
  // 10.
  if (text.size() > most) text.resize(most);
  return read;
}

bool dosTextBeginsWith(const std::string& path, std::string_view start) {
  std::string text;
  return dosTextStart(path, start.size(), text) && std::string_view(text) == start;
}

DosOutput::~DosOutput() { close(); }

namespace {

// Opens path where its spot is (see findSpot), emptied first with empty;
// cuttable tells whether what is left behind the written text can be cut off.
std::FILE* openWhereItIs(const std::string& path, bool empty, bool& cuttable) {
  cuttable = false;
  if (path.empty() || isFolder(path)) return nullptr;
  FileSpot spot;
  if (findSpot(path, spot) != ReplaceFailure::kNone) return nullptr;
  bool regular = false;
  std::FILE* file = openInSpot(spot, empty, regular);
  // Only a regular file can be cut; anything else is written as it is.
  cuttable = !empty && regular;
  return file;
}

}  // namespace

bool DosOutput::open(const std::string& path) {
  close();
  error = false;
  file = openWhereItIs(path, true, cut_at_close);
  return file != nullptr;
}

bool DosOutput::openToRewrite(const std::string& path) {
  close();
  error = false;
  file = openWhereItIs(path, false, cut_at_close);
  return file != nullptr;
}

bool DosOutput::openDevice(const FileSpot& spot) {
  close();
  error = false;
  // The close() above left cut_at_close false, so nothing is cut off a device.
  file = openDeviceAt(spot);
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
    // Goes on after a failure; error stays set until the next open.
    if (std::fwrite("\r\n", 1, 2, file) != 2) error = true;
    text.remove_prefix(nl + 1);
  }
}

void DosOutput::flush() {
  if (file && std::fflush(file) != 0) error = true;
}

bool DosOutput::close() {
  if (file) {
    // Flushed before the cut, which compares the file's size with the position written to;
    // characters still in the buffer would be missing from that size.
    if (std::fflush(file) != 0 || std::ferror(file)) error = true;
    if (cut_at_close && !cutBehindWritten(file)) error = true;
    if (std::fclose(file) != 0) error = true;
    file = nullptr;
  }
  cut_at_close = false;
  return !error;
}

ReplaceFailure replaceDosFile(const std::string& path, std::string_view text) {
  std::string bytes = dosFileBytes(text);
  return replaceFile(path, {bytes});
}
