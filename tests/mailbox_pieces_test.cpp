// A mailbox cut into pieces at its separator lines: the pieces, read one
// after another, give exactly the messages the whole mailbox gives, wherever
// the cuts were asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mail/mail.h"
#include "mail/mailbox.h"
#include "support.h"

namespace {

std::vector<std::pair<std::int64_t, std::int64_t>> messages_read;

bool noteMessage(int, std::int64_t start, std::int64_t end, MailSink& sink) {
  messages_read.emplace_back(start, end);
  return sink.text("x");
}

// The messages [start, end) that reading [from, to) of fd gives.
std::vector<std::pair<std::int64_t, std::int64_t>> piece(int fd, std::int64_t from,
                                                         std::int64_t to) {
  messages_read.clear();
  MailSink sink;
  sink.text = [](std::string_view) { return true; };
  EXPECT_TRUE(readMailboxPiece(fd, from, to, sink, noteMessage));
  return messages_read;
}

}  // namespace

TEST(MailboxPieces, CutAnywhereTheyGiveTheWholeMailboxsMessages) {
  const std::string separator = "From ole@fjord.example Mon Mar 13 09:00:00 2023";
  const std::string boxes[] = {
      // A body line that starts with "From " and one shaped as a separator
      // but standing after a text line: neither starts a message.
      separator + "\nFrom: ole\n\nFrom here on\n\n" + separator + "\nSubject: b\n\nsee\n" +
          separator + "\nnot a field\n\n" + separator + "\n\n",
      // CR LF line ends, and a separator right after a separator.
      separator + "\r\nFrom: a\r\n\r\nbody\r\n\r\n" + separator + "\r\n" + separator +
          "\r\nX: y\r\n\r\nlast",
      // No message at all after the last separator.
      separator + "\nA: b\n\ntext\n\n" + separator,
  };
  for (const std::string& box : boxes) {
    ScratchDir dir;
    dir.write("box", box);
    FILE* file = std::fopen(dir.file("box").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    int fd = fileno(file);
    std::int64_t size = static_cast<std::int64_t>(box.size());
    auto whole = piece(fd, 0, -1);
    ASSERT_FALSE(whole.empty());
    for (std::int64_t at = 0; at <= size + 1; ++at) {
      MailboxCutter cutter(fd);
      std::int64_t cut = cutter.separatorFrom(at);
      ASSERT_GE(cut, at > size ? size : std::min(at, size)) << at;
      auto pieces = piece(fd, 0, cut);
      auto rest = piece(fd, cut, size);
      pieces.insert(pieces.end(), rest.begin(), rest.end());
      EXPECT_EQ(whole, pieces) << "cut asked at " << at << " of " << box;
      // Each cut is where a message's separator line starts, or the end.
      EXPECT_TRUE(cut == size || box.compare(static_cast<std::size_t>(cut), 5, "From ") == 0) << at;
    }
    std::fclose(file);
  }
}
