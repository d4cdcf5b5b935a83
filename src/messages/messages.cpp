#include "messages/messages.h"

#include "blocks.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "messages/bases.h"
#include "messages/folder.h"
#include "messages/jam.h"
#include "messages/kinds.h"
#include "messages/stored.h"

namespace {

std::string folderMessage(const std::string& path) {
  return format("\"%s\" is a folder, not a message file...", path.c_str());
}

}  // namespace

bool readMessageFile(const std::string& path, bool standard_input, MessageSink& sink,
                     std::string& failure) {
  bool base = false;
  if (!standard_input) {
    std::string header = jamHeaderOfCompanion(path);
    if (!header.empty()) return readMessageFile(header, false, sink, failure);
    bool read = readBaseByName(path, sink, failure, base);
    if (base) return read;
  }
  if (sink.opening) sink.opening(path);
  FileBlocks file;
  if (!(standard_input ? file.openStandardInput() : file.open(path))) {
    std::string header, text;
    if (!standard_input && jamBaseOf(path, header, text))
      return readMessageFile(header, false, sink, failure);
    bool read = !standard_input && readBaseInPlaceOf(path, sink, failure, base);
    if (base) return read;
    failure = !standard_input && isFolder(path) ? folderMessage(path) : cantOpenMessage(path);
    return false;
  }
  file.shrunk_message = cantOpenMessage(path) + "\n";
  ++sink.read.files;
  tellProgress(sink);
  BlockSource blocks = blocksOf(file);
  blocks.next = [&file, &sink] {
    std::string_view block = file.next();
    sink.read.bytes += block.size();
    tellProgress(sink);
    return block;
  };
  unsigned long long before = sink.read.bytes;
  FileInput in{path, blocks, blocks.next()};
  if (!readFileInput(in, sink, failure)) return false;
  // A reader that reads the file by itself (the mail reader) is through it now.
  if (file.regular && before + file.size > sink.read.bytes) {
    sink.read.bytes = before + file.size;
    tellProgress(sink);
  }
  return true;
}

bool readMessagesUnder(const std::string& path, MessageSink& sink, std::string& failure) {
  if (isStandardStream(path) || !isFolder(path) || isStoredFolder(path))
    return readMessageFile(path, isStandardStream(path), sink, failure);
  bool read = true;
  std::string unreadable;
  bool walked = walkFolder(
      path,
      [&](const std::string& file) {
        if (isJamCompanion(file)) return true;
        if (readMessageFile(file, false, sink, failure) || isGone(file)) return true;
        read = false;
        return false;
      },
      unreadable);
  if (!walked) failure = cantOpenMessage(unreadable);
  return walked && read;
}
