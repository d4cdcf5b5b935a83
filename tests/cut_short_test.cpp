// A file that another program cuts shorter while Polldeck reads it: the
// reading fails with "Can't open" and the file's name, never with what was
// left of it taken as all of it, and never with an exception; and nothing
// thrown crosses a module's C interface.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>

#include "exit.h"
#include "mail/mailbox.h"
#include "messages/messages.h"
#include "messages/zip.h"
#include "support.h"

namespace {

const std::string kSeparator = "From ole@fjord.example Mon Mar 13 09:00:00 2023";

std::string message(const std::string& text) {
  return kSeparator + "\nFrom: ole@fjord.example\nSubject: a note\n\n" + text + "\n\n";
}

}  // namespace

TEST(CutShort, TheReadingFailsWithCantOpen) {
  std::string many_messages;
  while (many_messages.size() < (std::size_t{3} << 20)) many_messages += message("Words.");
  std::string long_lines;
  while (long_lines.size() < (std::size_t{3} << 20)) long_lines += "Words and more words.\n";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a mailbox", many_messages},
      {"a plain file", long_lines},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("in.txt", c.bytes);
    std::string path = dir.file("in.txt");
    bool cut = false;
    MessageSink sink;
    sink.text = [&](std::string_view) {
      if (!cut) std::filesystem::resize_file(path, 1000);
      cut = true;
      return true;
    };
    std::string failure;
    EXPECT_FALSE(readMessageFile(path, false, sink, failure)) << c.what;
    EXPECT_EQ(cantOpenMessage(path), failure) << c.what;
  }
}

// The cutter looks past the block it holds for the end of a separator line
// near the block's end; when the file has been cut meanwhile, that is a
// failed reading, not a place past the end.
TEST(CutShort, TheMailboxCutterFailsWhereTheLinesAreGone) {
  std::string box = message("first");
  // The cutter's block starts at the first separator line's end; the third
  // message's separator line stands near that block's end.
  std::size_t near_block_end = kSeparator.size() + (std::size_t{1} << 16) - 100;
  box += kSeparator + "\nFrom: ole@fjord.example\n\n";
  box.append(near_block_end - box.size(), 'x');
  box += "\n" + message("third") + std::string(8000, 'y') + "\n";
  ScratchDir dir;
  dir.write("box.mbox", box);
  int fd = ::open(dir.file("box.mbox").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  MailboxCutter cutter(fd);
  std::int64_t start = 0, end = 0;
  ASSERT_TRUE(cutter.next(start, end));
  std::filesystem::resize_file(dir.file("box.mbox"), 1000);
  bool more = true;
  EXPECT_NO_THROW(more = cutter.next(start, end));
  EXPECT_FALSE(more);
  EXPECT_TRUE(cutter.failed);
  ::close(fd);
}

namespace {

// A zip module that asks for the archive's bytes as libarchive does, from C:
// whether each ask came back to it, and whether it was closed.
struct ZipSeen {
  bool asked = false;
  bool came_back = false;
  int closed = 0;
} zip_seen;

PolldeckZipInput* zip_input = nullptr;

void* openSeen(PolldeckZipInput* input) {
  zip_input = input;
  return &zip_seen;
}

int nextEntrySeen(void*, const char**) {
  std::size_t length = 0;
  zip_seen.asked = true;
  zip_input->next(zip_input->context, &length);
  zip_seen.came_back = true;
  return kZipEnded;
}

long long readSeen(void*, void*, std::size_t) { return 0; }
const char* problemSeen(void*) { return ""; }
void closeSeen(void*) { ++zip_seen.closed; }

}  // namespace

// What the program's side throws while a module reads (memory run out while
// the archive's bytes are read) goes back to the program only once the module
// has returned, and the module's reading is ended on the way out.
TEST(CutShort, NothingThrownCrossesTheZipModule) {
  const PolldeckZip seen = {openSeen, nextEntrySeen, readSeen, problemSeen, closeSeen};
  zip_seen = ZipSeen();
  BaseSink sink;
  BaseReading reading;
  NextBlock failing = []() -> std::string_view { throw std::bad_alloc(); };
  EXPECT_THROW(readZipBase(seen, failing, sink, reading), std::bad_alloc);
  EXPECT_TRUE(zip_seen.asked);
  EXPECT_TRUE(zip_seen.came_back);
  EXPECT_EQ(1, zip_seen.closed);
}
