#include "blocks.h"

#include "blocks_platform.h"

namespace {

// Smaller files, and files that cannot be mapped, are read in blocks of at most this.
constexpr std::size_t kBuffer = std::size_t{1} << 20;

// Standard input read through its descriptor ends once, as through the C
// library, for every later reading of it too.
bool standard_input_ended = false;

}  // namespace

FileBlocks::~FileBlocks() { close(); }

bool FileBlocks::open(const std::string& path) {
  close();
  error = false;
  if (path.empty()) return false;
  file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  buffer_size = kBuffer;
  // A folder opens here too, but has no bytes to read.
  if (!examineOpened(*this)) {
    close();
    return false;
  }
  awaited = readsThroughDescriptor(*this);
  return true;
}

bool FileBlocks::openStandardInput() {
  close();
  error = false;
  readStandardInputAsStored();
  // Read in blocks, never mapped: what came before may have been read from it.
  file = stdin;
  borrowed = true;
  regular = isRegularStream(file);
  buffer_size = kBuffer;
  awaited = readsThroughDescriptor(*this);
  ended = standard_input_ended;
  return true;
}

std::string_view FileBlocks::next() {
  if (!file) return {};
  std::string_view mapped;
  if (mapNextWindow(*this, mapped)) return mapped;
  // A terminal ends its input (Ctrl-D) for one read only, and a large fread
  // asks the system again: the end, once met, is where the text ends.
  if (std::feof(file) || ended) return {};
  if (!buffer) buffer.reset(new char[buffer_size]);
  if (awaited) {
    std::size_t got = readAwaiting(*this);
    if (ended && borrowed) standard_input_ended = true;
    return std::string_view(buffer.get(), got);
  }
  std::size_t got = std::fread(buffer.get(), 1, buffer_size, file);
  if (got == 0 && std::ferror(file)) error = true;
  return std::string_view(buffer.get(), got);
}

void FileBlocks::close() {
  closeMapping(*this);
  window = nullptr;
  if (file && !borrowed) std::fclose(file);
  file = nullptr;
  borrowed = false;
  regular = false;
  awaited = ended = false;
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
