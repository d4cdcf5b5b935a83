// The zip module's reading, through libarchive: zip archives only, read as
// a stream from the program's blocks, so that nothing but the archive's
// local headers and data is needed and any source will do.
#include "zip/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <new>

namespace {

struct Zip {
  archive* reader = nullptr;
  PolldeckZipInput* input = nullptr;
  bool opened = false;
};

la_ssize_t nextBlock(archive*, void* context, const void** block) {
  PolldeckZipInput* input = static_cast<Zip*>(context)->input;
  std::size_t length = 0;
  *block = input->next(input->context, &length);
  return static_cast<la_ssize_t>(length);
}

void* openZip(PolldeckZipInput* input) {
  Zip* zip = new (std::nothrow) Zip;
  if (!zip) return nullptr;
  zip->input = input;
  zip->reader = archive_read_new();
  if (!zip->reader) {
    delete zip;
    return nullptr;
  }
  // Opening reads the archive's first bytes; when they are wrong, the reader
  // stays so that problem can say so.
  zip->opened = archive_read_support_format_zip(zip->reader) == ARCHIVE_OK &&
                archive_read_open(zip->reader, zip, nullptr, nextBlock, nullptr) == ARCHIVE_OK;
  return zip;
}

int nextEntry(void* opened, const char** name) {
  Zip* zip = static_cast<Zip*>(opened);
  archive_entry* entry = nullptr;
  if (!zip->opened) return kZipDamaged;
  int status = archive_read_next_header(zip->reader, &entry);
  if (status == ARCHIVE_EOF) return kZipEnded;
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return kZipDamaged;
  const char* path = archive_entry_pathname(entry);
  *name = path ? path : "";
  return kZipNext;
}

long long readEntry(void* opened, void* out, std::size_t n) {
  la_ssize_t got = archive_read_data(static_cast<Zip*>(opened)->reader, out, n);
  return got < 0 ? -1 : static_cast<long long>(got);
}

const char* problem(void* opened) {
  const char* text = archive_error_string(static_cast<Zip*>(opened)->reader);
  return text ? text : "it is not a zip archive";
}

void closeZip(void* opened) {
  Zip* zip = static_cast<Zip*>(opened);
  archive_read_free(zip->reader);
  delete zip;
}

const PolldeckZip kZip = {openZip, nextEntry, readEntry, problem, closeZip};

}  // namespace

const PolldeckZip* zipReader() { return &kZip; }
