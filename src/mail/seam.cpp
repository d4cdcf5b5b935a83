// Reading mail through the mail module, loaded the first time mail is met.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "dostext.h"
#include "mail/load.h"
#include "mail/mail.h"
#include "mail/spool.h"

namespace {

// One reading: the sink, and what it threw, which must not pass through the module.
struct Reading {
  MailSink& sink;
  std::exception_ptr failure;
};

void onMessage(void* context, const char* sender, int dated, long long date,
               const char* date_text) {
  Reading& reading = *static_cast<Reading*>(context);
  if (reading.failure) return;
  try {
    MailMessage start;
    start.sender = sender;
    start.dated = dated != 0;
    start.date = date;
    start.date_text = date_text;
    reading.sink.message(start);
  } catch (...) {
    reading.failure = std::current_exception();
  }
}

int onText(void* context, const char* text, std::size_t length) {
  Reading& reading = *static_cast<Reading*>(context);
  if (reading.failure) return 0;
  try {
    return reading.sink.text(std::string_view(text, length)) ? 1 : 0;
  } catch (...) {
    reading.failure = std::current_exception();
    return 0;
  }
}

bool readThroughModule(int fd, MailSink& sink) {
  PolldeckReadMail* entry = mailModule().read;
  if (!entry) return false;
  Reading reading{sink, nullptr};
  PolldeckMailSink callbacks{&reading, sink.message ? onMessage : nullptr, onText};
  int result = entry(fd, &callbacks);
  if (reading.failure) std::rethrow_exception(reading.failure);
  if (result == kMailNoMemory) throw std::bad_alloc();
  return result == kMailRead;
}

// Copies first and what next gives after it, up to an empty block, into a
// temporary file and reads the mail from there. failed tells whether next
// ended on an error.
template <typename Next, typename Failed>
bool readCopied(std::string_view first, Next next, Failed failed, MailSink& sink) {
  int copy = temporaryFile();
  if (copy < 0) return false;
  bool copied = writeAll(copy, first);
  for (std::string_view block = next(); copied && !block.empty(); block = next())
    copied = writeAll(copy, block);
  bool read = copied && !failed() && readThroughModule(copy, sink);
  ::close(copy);
  return read;
}

bool isRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool readStandardInput(MailSink& sink) {
  std::vector<char> buffer(std::size_t{1} << 20);
  bool failed = false;
  auto next = [&]() -> std::string_view {
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      failed = n < 0;
      return n > 0 ? std::string_view(buffer.data(), static_cast<std::size_t>(n)) : "";
    }
  };
  return readCopied(
      {}, next, [&failed] { return failed; }, sink);
}

}  // namespace

bool readMailText(FileBlocks& in, std::string_view first, MailSink& sink) {
  if (!in.file || !haveMailReader()) return false;
  int fd = fileno(in.file);
  if (isRegularFile(fd)) return readThroughModule(fd, sink);
  return readCopied(
      first, [&in] { return in.next(); }, [&in] { return in.failed(); }, sink);
}

bool readMailText(const std::string& path, MailSink& sink) {
  if (path == "-") return haveMailReader() && readStandardInput(sink);
  FileBlocks in;
  if (!in.open(path)) return false;
  std::string_view first = in.next();
  return !in.failed() && readMailText(in, first, sink);
}
