// Message bases as kinds of input: the rows of the kinds table for the bases
// a file's first bytes tell (a JAM header file, a packet, a zip archive), and
// the bases named by a path (a JAM base by any of its names, a folder of
// stored messages, one stored message).
#include <utility>

#include "dostext.h"
#include "exit.h"
#include "messages/base_files.h"
#include "messages/bases.h"
#include "messages/file_input.h"
#include "messages/jam.h"
#include "messages/packet.h"
#include "messages/stored.h"
#include "messages/zip.h"
#include "zip/load.h"

namespace {

// Each message of a base starts as mail does: its text is what a reader
// shows, and its writer is known.
BaseSink baseSinkOf(MessageSink& sink) {
  BaseSink base;
  base.message = [&sink](const BaseMessage& message) {
    MessageStart start;
    start.mail = true;
    start.base = true;
    start.sender = message.writer;
    start.dated = message.dated;
    start.date = message.date;
    startMessage(sink, start);
  };
  base.text = [&sink](std::string_view text) { return sink.text(text); };
  return base;
}

// The bytes of in from its first block on.
NextBlock blocksOfInput(FileInput& in) {
  return [&in, first = true]() mutable -> std::string_view {
    if (first) {
      first = false;
      if (!in.first.empty()) return in.first;
    }
    return in.blocks.next();
  };
}

// Says once what of the base was left out, and whether the file could be read.
bool endBase(const std::string& path, const BaseReading& reading, FileInput* in, MessageSink& sink,
             std::string& failure) {
  std::string damage = baseDamage(path, reading);
  if (!damage.empty()) tellNotice(sink, damage);
  if (!in || !in->blocks.failed()) return true;
  failure = readFailure(*in);
  return false;
}

}  // namespace

bool isJamInput(FileInput& in) { return in.first.substr(0, 4) == std::string_view("JAM\0", 4); }

bool readJamInput(FileInput& in, MessageSink& sink, std::string& failure) {
  BaseReading reading;
  std::string header, text_path;
  PlacedBytes text;
  // Bytes given without a file have no companions to look for.
  bool has_text =
      !in.in_memory && jamBaseOf(in.path, header, text_path) && placedBytesOf(text_path, text);
  if (has_text && sink.opening) sink.opening(text_path);
  if (!has_text)
    reading.trouble = text_path.empty()
                          ? "a JAM base is read from its files, its texts from NAME.jdt"
                          : "its text file " + text_path + " is missing";
  readJam(blocksOfInput(in), has_text ? &text : nullptr, baseSinkOf(sink), reading);
  return endBase(in.path, reading, &in, sink, failure);
}

bool isPacketInput(FileInput& in) { return isPacket(in.first); }

bool readPacketInput(FileInput& in, MessageSink& sink, std::string& failure) {
  BaseReading reading;
  readPacket(blocksOfInput(in), baseSinkOf(sink), reading);
  return endBase(in.path, reading, &in, sink, failure);
}

bool isZipInput(FileInput& in) { return isZip(in.first); }

bool readZipInput(FileInput& in, MessageSink& sink, std::string& failure) {
  const PolldeckZip* zip = zipModule(in.path, failure);
  if (!zip) return refuseKind(sink, failure, failure);
  BaseReading reading;
  readZipBase(*zip, blocksOfInput(in), baseSinkOf(sink), reading);
  return endBase(in.path, reading, &in, sink, failure);
}

std::string jamHeaderOfCompanion(const std::string& path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.size() - dot != 4) return {};
  std::string ending = path.substr(dot + 1);
  for (char& c : ending) c = static_cast<char>(c | 0x20);
  if (ending != "jdt" && ending != "jdx" && ending != "jlr") return {};
  std::string header, text;
  return jamBaseOf(path, header, text) ? header : std::string();
}

bool readBaseByName(const std::string& path, MessageSink& sink, std::string& failure,
                    bool& handled) {
  handled = true;
  // A stored message met on its own, as in a folder's walk.
  NextBlock next;
  if (isStoredMessageName(path) && fileBlocksOf(path, next)) {
    std::string_view first = next();
    if (looksLikeStoredMessage(first)) {
      if (sink.opening) sink.opening(path);
      std::size_t slash = path.find_last_of("/\\");
      std::string area = slash == std::string::npos ? "" : folderNameOf(path.substr(0, slash));
      BaseReading reading;
      readStoredMessage(
          [&next, first, given = false]() mutable {
            if (given) return next();
            given = true;
            return first;
          },
          area, baseSinkOf(sink), reading);
      return endBase(path, reading, nullptr, sink, failure);
    }
  }
  handled = false;
  return true;
}

bool readBaseInPlaceOf(const std::string& path, MessageSink& sink, std::string& failure,
                       bool& handled) {
  handled = true;
  if (isFolder(path) && isStoredFolder(path)) {
    BaseReading reading;
    readStoredFolder(path, baseSinkOf(sink), reading, sink.opening);
    return endBase(path, reading, nullptr, sink, failure);
  }
  handled = false;
  return true;
}

bool isJamCompanion(const std::string& path) { return !jamHeaderOfCompanion(path).empty(); }
