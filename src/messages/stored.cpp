/*
 * Recognises folders of numbered message files and turns each file into one message for the sink.
 * A file's name gives only its place in the order; writer, date and text come from its bytes, the
 * area from the folder's name. Testing a folder and reading it both go through the same sorted
 * listing, made anew on each call. The skipped count and the stop flag live in the reading state
 * that the caller passes in, so they carry over from file to file.
 */
#include "messages/stored.h"

#include <dirent.h>

#include <algorithm>
#include <utility>

#include "messages/base_files.h"

namespace {

constexpr std::size_t kHeader = 190;
constexpr std::size_t kFromName = 0, kNameSize = 36;
constexpr std::size_t kDateField = 144, kDateSize = 20;
constexpr std::size_t kOriginNode = 168, kOriginNet = 172;

// The number of a name N.msg; false for any other name.
bool numberOfName(const std::string& name, unsigned long long& number) {
  // One to twenty digits before the four-character ending.
  if (name.size() < 5 || name.size() > 24) return false;
  std::string ending = name.substr(name.size() - 4);
  // Setting bit 0x20 lowers ASCII letters and leaves the dot as it is, so 12.MSG gives 12.
  for (char& c : ending) c = static_cast<char>(c | 0x20);
  if (ending != ".msg") return false;
  number = 0;
  for (std::size_t i = 0; i + 4 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
  }
  return true;
}

std::string withSeparator(const std::string& folder) {
  return !folder.empty() && folder.back() != '/' && folder.back() != '\\' ? folder + "/" : folder;
}

}  // namespace

std::string folderNameOf(const std::string& folder) {
  // Trailing separators go first, or mail/net/ would give an empty name instead of net.
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isStoredMessageName(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  unsigned long long number;
  return numberOfName(slash == std::string::npos ? path : path.substr(slash + 1), number);
}

bool looksLikeStoredMessage(std::string_view first) {
  std::int64_t seconds;
  // The size test comes first because the date field is read through a bare pointer.
  return first.size() >= kHeader && first.substr(kFromName, kNameSize).find('\0') != first.npos &&
         fidoDate(fieldText(first.data() + kDateField, kDateSize), seconds);
}

bool isStoredFolder(const std::string& folder) {
  std::vector<std::string> messages = storedMessagesIn(folder);
  NextBlock next;
  return !messages.empty() && fileBlocksOf(messages.front(), next) &&
         looksLikeStoredMessage(next());
}

std::vector<std::string> storedMessagesIn(const std::string& folder) {
  std::vector<std::pair<unsigned long long, std::string>> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      unsigned long long number;
      if (numberOfName(entry->d_name, number)) found.emplace_back(number, entry->d_name);
    }
    ::closedir(dir);
  }
  // Sorts by number, so 2.msg precedes 10.msg; equal numbers fall back on the name, 01.msg before
  // 1.msg.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (const auto& [number, name] : found) paths.push_back(withSeparator(folder) + name);
  return paths;
}

void readStoredMessage(NextBlock next, const std::string& area, const BaseSink& sink,
                       BaseReading& reading) {
  ByteCursor in(std::move(next));
  std::string header;
  if (!in.take(kHeader, header)) {
    ++reading.skipped;
    return;
  }
  const char* h = header.data();
  BaseMessage message;
  message.writer = writerOf(fieldText(h + kFromName, kNameSize),
                            nodeAddress(le16(h + kOriginNet), le16(h + kOriginNode)));
  message.dated = fidoDate(fieldText(h + kDateField, kDateSize), message.date);
  message.area = area;
  BaseText shown(sink, reading);
  shown.begin(message, true, true);
  shown.name_for_address = fieldText(h + kFromName, kNameSize);
  // The result is ignored: text that runs to the file's end without a NUL still counts as a whole
  // message, unlike in a packet.
  in.untilNul([&shown](std::string_view text) { return shown.feed(text); });
  if (!reading.stopped) shown.finish();
}

void readStoredFolder(const std::string& folder, const BaseSink& sink, BaseReading& reading,
                      const std::function<void(const std::string&)>& opening) {
  std::string area = folderNameOf(folder);
  for (const std::string& path : storedMessagesIn(folder)) {
    // Tested before opening is called, so no file is announced after the sink has stopped.
    if (reading.stopped) return;
    if (opening) opening(path);
    NextBlock next;
    if (!fileBlocksOf(path, next)) {
      ++reading.skipped;
      continue;
    }
    readStoredMessage(std::move(next), area, sink, reading);
  }
}
