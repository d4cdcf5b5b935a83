/*
 * Names the kind of message base at a path, asking the disk about names first and a file's first
 * block after that, and words the one-line report on a damaged base.
 */
#include "messages/bases.h"

#include "dostext.h"
#include "format.h"
#include "messages/base_files.h"
#include "messages/jam.h"
#include "messages/packet.h"
#include "messages/stored.h"
#include "messages/zip.h"
#include "safe_text.h"

std::string messageBaseKind(const std::string& path) {
  std::string header, text;
  if (jamBaseOf(path, header, text)) return "JAM message base";
  // A folder is settled here, even with an empty answer, so no folder reaches the block reading
  // below.
  if (isFolder(path)) return isStoredFolder(path) ? "folder of stored messages" : "";
  NextBlock next;
  if (!fileBlocksOf(path, next)) return {};
  std::string_view first = next();
  if (isPacket(first)) return "FidoNet packet";
  if (isZip(first)) return "zip archive";
  if (isStoredMessageName(path) && looksLikeStoredMessage(first)) return "stored message";
  return {};
}

std::string baseDamage(const std::string& path, const BaseReading& reading) {
  if (reading.skipped == 0 && reading.trouble.empty()) return {};
  // The trouble may name a file too, or quote what the archive says.
  std::string line = path + ": ";
  // With trouble "x" and 2 skipped, the line ends "x; 2 damaged messages skipped".
  if (!reading.trouble.empty()) line += reading.trouble + (reading.skipped ? "; " : "");
  if (reading.skipped)
    line +=
        format("%lld damaged message%s skipped", reading.skipped, reading.skipped == 1 ? "" : "s");
  return safeText(line);
}
