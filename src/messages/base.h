// What the readers of message bases share: a base's message as it starts,
// where its messages go, the reading of a base's bytes in order, and its text
// as a message reader shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A message of a base as it starts.
struct BaseMessage {
  std::string writer;  // the name, and the address after it where known: "Ann Lee (2:250/1)"
  bool dated = false;
  std::int64_t date = 0;  // seconds since 1970, in the base's own clock
  std::string area;       // the echo area or conference, where the base names it
};

// Where a base's messages go.
struct BaseSink {
  // Told as each message starts, before its text. May be empty.
  std::function<void(const BaseMessage&)> message;
  // Takes the next piece of the message's visible text (lines ended by "\n")
  // and returns false to read no more of the base.
  std::function<bool(std::string_view)> text;
};

// How the reading of a base went.
struct BaseReading {
  long long messages = 0;
  long long skipped = 0;  // messages left out because the base is damaged there
  bool stopped = false;   // the sink asked for no more
  std::string trouble;    // what else kept messages from being read: a file missing, damage
};

// A base's bytes one block after another, each valid until the next call;
// empty at the end.
using NextBlock = std::function<std::string_view()>;

// The blocks of bytes held in memory: all of them at once.
NextBlock blocksOfBytes(std::string_view bytes);

// Reads a stream of blocks as a base's layout asks for it: so many bytes,
// bytes up to a NUL. Never more is held than the caller asks for.
struct ByteCursor {
  explicit ByteCursor(NextBlock next) : next(std::move(next)) {}

  // Appends the next n bytes to into; false when the stream ends first, with
  // what there was appended.
  bool take(std::size_t n, std::string& into);
  // Passes over n bytes; false when the stream ends first.
  bool skip(std::uint64_t n);
  // Hands piece the bytes up to the next NUL, block by block, and passes over
  // the NUL; false when the stream ends first or piece returns false (then
  // stopped is set).
  bool untilNul(const std::function<bool(std::string_view)>& piece);
  // Appends the bytes up to the next NUL, at most limit of them, and passes
  // over the NUL; false when the stream ends first or no NUL comes within
  // limit + 1 bytes.
  bool takeString(std::size_t limit, std::string& into);
  // True when no byte is left.
  bool atEnd();

  NextBlock next;
  std::string_view block;
  std::uint64_t offset = 0;  // of the next byte in the stream
  bool ended = false;
  bool stopped = false;

 private:
  bool fill();
};

// Little-endian numbers, as every layout here stores them.
std::uint16_t le16(const char* p);
std::uint32_t le32(const char* p);

// A fixed-size text field: up to its first NUL.
std::string fieldText(const char* p, std::size_t size);

// The name with the address after it: "Ann Lee (2:250/1)"; just the name
// when address is empty. The name's blanks at either end do not count.
std::string writerOf(std::string_view name, const std::string& address);

// The address N/F a message's header gives; empty when both are 0, as for
// echomail, whose header tells no writer's address.
std::string nodeAddress(unsigned net, unsigned node);

// Seconds since 1970 of a date and time of day; false when they name none.
// A two-digit year from 80 on is 19xx, below it 20xx.
bool secondsOf(int year, int month, int day, int hour, int minute, int second,
               std::int64_t& seconds);

// A FidoNet date field in either of its two layouts: "01 Jan 86  02:34:56"
// or "Mon  1 Jan 86 02:34".
bool fidoDate(std::string_view field, std::int64_t& seconds);

// The address of the system a FidoNet message was written on, as its text
// tells: its MSGID kludge's, or else its origin line's; empty when neither
// holds one. A point .0 is left out, as is a domain.
std::string textAddress(std::string_view text);

// A message's text as a reader shows it, fed in pieces as stored: lines end
// at CR (a LF after it, or alone, ends one too); lines that start with Ctrl-A
// (kludges) and SEEN-BY lines are left out; with area_line, a first line
// "AREA:NAME" names the area and is left out. The message's start is told
// with its first visible text, or at finish, so that the area is known.
// With hold, a text is held until it ends, up to kHeldText, so that one cut
// short by the end of its file can be left out whole.
struct BaseText {
  BaseText(const BaseSink& sink, BaseReading& reading) : sink(sink), reading(reading) {}

  static constexpr std::size_t kHeldText = 1u << 20;

  // Starts a message.
  void begin(const BaseMessage& message, bool area_line, bool hold = false);
  // False when the sink asks for no more.
  bool feed(std::string_view bytes);
  // Ends the message, telling its start if it was not told; false as feed.
  bool finish();
  // With hold, a message whose text tells the address it was written from
  // (see textAddress) is told as this name's with that address.
  std::string name_for_address;
  // Ends a message whose text was cut short and counts it as damaged: left
  // out when none of it was handed on yet, ended where it was cut otherwise.
  void cut();

  const BaseSink& sink;
  BaseReading& reading;
  BaseMessage message;
  bool told = true;
  bool area_line = false;
  bool first_line = true;
  enum { kStart, kShown, kHidden, kArea } state = kStart;
  bool after_cr = false;
  std::string head;  // a line's first bytes while it is not yet known whether it shows
  std::string out;
  bool holding = false;
  std::string held;

 private:
  bool show(std::string_view bytes);
  bool tell();
  bool flush();
  void endLine();
  void decide();
};
