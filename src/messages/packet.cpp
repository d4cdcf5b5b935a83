#include "messages/packet.h"

#include <utility>

namespace {

constexpr std::size_t kPacketHeader = 58;
constexpr std::size_t kMessageHeader = 14;
constexpr std::size_t kDateField = 20;
constexpr std::uint16_t kPacketType = 2;
constexpr std::uint16_t kPackedMessage = 2;

}  // namespace

bool isPacket(std::string_view first) {
  if (first.size() < kPacketHeader + 2) return false;
  const char* h = first.data();
  if (le16(h + 18) != kPacketType) return false;
  // After the header comes a packed message or the packet's end.
  std::uint16_t after = le16(h + kPacketHeader);
  if (after != kPackedMessage && after != 0) return false;
  // A type 2.2 header keeps points where the others keep the date.
  if (le16(h + 16) == 2) return true;
  return le16(h + 6) <= 11 && le16(h + 8) >= 1 && le16(h + 8) <= 31 && le16(h + 10) <= 23 &&
         le16(h + 12) <= 59 && le16(h + 14) <= 59;
}

void readPacket(NextBlock next, const BaseSink& sink, BaseReading& reading) {
  ByteCursor in(std::move(next));
  std::string header;
  if (!in.take(kPacketHeader, header)) {
    ++reading.skipped;
    return;
  }
  BaseText shown(sink, reading);
  while (!reading.stopped) {
    std::string head;
    // A packet ends with a zero where the next message would start.
    if (!in.take(2, head) || le16(head.data()) == 0) return;
    std::string to, from, subject;
    if (le16(head.data()) != kPackedMessage || !in.take(kMessageHeader - 2 + kDateField, head) ||
        !in.takeString(36, to) || !in.takeString(36, from) || !in.takeString(72, subject)) {
      ++reading.skipped;  // cut short, or bytes that are no packed message: nothing more to trust
      return;
    }
    const char* h = head.data();
    BaseMessage message;
    message.writer = writerOf(from, nodeAddress(le16(h + 6), le16(h + 2)));
    message.dated = fidoDate(std::string_view(h + kMessageHeader, kDateField), message.date);
    shown.begin(message, true, true);
    shown.name_for_address = from;
    bool whole = in.untilNul([&shown](std::string_view text) { return shown.feed(text); });
    if (reading.stopped) return;
    if (!whole) return shown.cut();
    shown.finish();
  }
}
