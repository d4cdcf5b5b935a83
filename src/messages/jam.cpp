#include "messages/jam.h"

#include <algorithm>
#include <cstring>

#include "messages/base_files.h"

namespace {

constexpr std::size_t kBaseHeader = 1024;  // the base's own header, before the first message's
constexpr std::size_t kHeader = 76;        // a message's fixed header
constexpr std::size_t kSubfieldHead = 8;
constexpr char kSignature[] = {'J', 'A', 'M', '\0'};
constexpr std::uint32_t kDeleted = 0x80000000u;
constexpr std::uint16_t kOriginAddress = 0;
constexpr std::uint16_t kSenderName = 2;
// A name or an address is never longer; a longer one is passed over.
constexpr std::uint32_t kLongestField = 256;
// The text is read this much at a time, whatever its length.
constexpr std::size_t kTextPiece = 256u << 10;

bool signed_(const std::string& header) {
  return header.size() >= 4 && std::memcmp(header.data(), kSignature, 4) == 0;
}

// Moves header along the stream a byte at a time until it starts with the
// signature again, past bytes that are no header; false at the stream's end.
bool findSignature(ByteCursor& in, std::string& header) {
  do {
    header.erase(0, 1);
    if (!in.take(kHeader - header.size(), header)) return false;
  } while (!signed_(header));
  return true;
}

// What a header's subfields say of its writer; false when a subfield runs
// past the end the header gives them, or the stream ends inside them.
bool readSubfields(ByteCursor& in, std::uint32_t length, std::string& name, std::string& address) {
  std::uint64_t left = length;
  bool sound = true;
  while (left >= kSubfieldHead) {
    std::string head;
    if (!in.take(kSubfieldHead, head)) return false;
    left -= kSubfieldHead;
    std::uint16_t id = le16(head.data());
    std::uint32_t size = le32(head.data() + 4);
    if (size > left) {
      sound = false;
      break;
    }
    left -= size;
    std::string* field = id == kSenderName ? &name : id == kOriginAddress ? &address : nullptr;
    if (field && size <= kLongestField) {
      field->clear();
      if (!in.take(size, *field)) return false;
    } else if (!in.skip(size)) {
      return false;
    }
  }
  return in.skip(left) && sound;
}

// The message's text, handed on in pieces; false when it does not lie within
// the text file, or cannot be read.
bool readText(const PlacedBytes& text, std::uint32_t offset, std::uint32_t length,
              BaseText& shown) {
  if (static_cast<std::uint64_t>(offset) + length > text.size) return false;
  std::string piece;
  for (std::uint64_t at = offset, end = at + length; at < end && !shown.reading.stopped;) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kTextPiece, end - at));
    piece.clear();
    if (!text.read(at, n, piece)) return false;
    shown.feed(piece);
    at += n;
  }
  return true;
}

}  // namespace

bool jamBaseOf(const std::string& path, std::string& header, std::string& text) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.find_last_of("/\\");
  std::string name = path;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string ending = path.substr(dot + 1);
    for (char& c : ending) c = static_cast<char>(c | 0x20);
    if (ending == "jhr" || ending == "jdt" || ending == "jdx" || ending == "jlr")
      name = path.substr(0, dot);
  }
  for (const char* endings : {".jhr.jdt", ".JHR.JDT"}) {
    std::string at = name + std::string(endings, 4);
    if (!isRegularFile(at)) continue;
    header = at;
    text = name + std::string(endings + 4, 4);
    return true;
  }
  return false;
}

void readJam(NextBlock headers, const PlacedBytes* text, const BaseSink& sink,
             BaseReading& reading) {
  ByteCursor in(std::move(headers));
  BaseText shown(sink, reading);
  std::string header;
  if (!in.take(kBaseHeader, header)) return;
  if (!signed_(header)) {
    ++reading.skipped;
    header.erase(kHeader);
    if (!findSignature(in, header)) return;
  } else {
    header.clear();
  }
  while (!reading.stopped) {
    if (header.empty()) {
      if (in.atEnd()) return;
      if (!in.take(kHeader, header)) {
        ++reading.skipped;  // the file ends inside a header
        return;
      }
      if (!signed_(header)) {
        ++reading.skipped;
        if (!findSignature(in, header)) return;
      }
    }
    const char* h = header.data();
    std::uint32_t subfields = le32(h + 8);
    std::uint32_t written = le32(h + 36);
    std::uint32_t attribute = le32(h + 52);
    std::uint32_t text_offset = le32(h + 60);
    std::uint32_t text_length = le32(h + 64);
    header.clear();
    std::string name, address;
    bool sound = readSubfields(in, subfields, name, address);
    if (attribute & kDeleted) continue;
    if (!sound || (text_length > 0 && !text)) {
      ++reading.skipped;
      continue;
    }
    BaseMessage message;
    message.writer = writerOf(name, address);
    message.dated = written != 0;
    message.date = written;
    shown.begin(message, false);
    // A text that lies past the file's end leaves the whole message out.
    if (text_length > 0 && !readText(*text, text_offset, text_length, shown) && !shown.told) {
      ++reading.skipped;
      continue;
    }
    shown.finish();
  }
}
