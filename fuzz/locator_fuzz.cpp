// The datastring locator on arbitrary message bytes, checked against a plain
// model of the search, and READ and POLL run on the same message.
//
// Input: a mode byte, then the message. Bit 0 of the mode byte puts a filler
// line in front of the message so that its lines and markers straddle the
// reader's block boundaries: bit 3 picks a length of 4 or 64 KiB, the second
// byte shortens it by up to 255; bit 1 ends the filler with a newline
// (otherwise it runs into the message's first line); bit 2 makes it of periods.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "datastring/locator.h"
#include "exit.h"
#include "harness.h"
#include "mail/mail.h"
#include "messages/file_input.h"
#include "messages/packet.h"
#include "messages/zip.h"
#include "polldeck.h"

namespace {

// The locator keeps at least this many answer characters of a long string.
constexpr std::size_t kKeptAnswers = 1009;

std::string message(std::string_view data) {
  if (data.empty()) return {};
  unsigned mode = static_cast<unsigned char>(data[0]);
  data.remove_prefix(1);
  if (!(mode & 1) || data.empty()) return std::string(data);
  std::size_t length = ((mode & 8) ? 65536 : 4096) - static_cast<unsigned char>(data[0]);
  data.remove_prefix(1);
  std::string text(length, (mode & 4) ? '.' : 'x');
  if (mode & 2) text.back() = '\n';
  text.append(data);
  return text;
}

// What one search must find, worked out the slow and obvious way.
struct Found {
  bool found = false;
  std::string number;  // the questionnaire it names
  std::string prefix;
  std::string answers;
};

// The last line that holds marker followed by digits decimal digits, from the
// first such marker of that line on, split into prefix and answers.
Found lastQualifying(const std::string& text, std::string_view marker, std::size_t digits) {
  Found f;
  std::string hit;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + from, end - from);
    for (std::size_t at = line.find(marker); at != std::string_view::npos;
         at = line.find(marker, at + 1)) {
      std::size_t need = at + marker.size() + digits;
      bool ok = need <= line.size();
      for (std::size_t i = at + marker.size(); ok && i < need; ++i)
        ok = line[i] >= '0' && line[i] <= '9';
      if (ok) {
        hit.assign(line.substr(at));
        f.found = true;
        break;
      }
    }
    from = end + 1;
  }
  if (!f.found) return f;
  std::size_t prefix_length = marker.size() + (digits ? digits + 1 : 0);
  f.number = digits ? hit.substr(marker.size(), digits) : "100";
  // The remembered text is a terminated string: a NUL ends it.
  hit = hit.substr(0, hit.find('\0'));
  f.prefix = hit.substr(0, prefix_length);
  if (hit.size() > prefix_length) {
    std::size_t end = hit.find_first_of(" \t", prefix_length);
    f.answers = hit.substr(prefix_length, end - prefix_length);
  }
  return f;
}

struct Expected {
  Found current;  // "... PD" and three digits
  Found old;      // "... Polldeck1.00:"
  // The one READ uses: the current format unless it names 000.
  const Found& used() const { return current.found && current.number != "000" ? current : old; }
};

// The message's text: every CR dropped, a Ctrl-Z ends it. Built with whole
// searches rather than a loop over characters, which would only make noise
// in the coverage that guides the fuzzer.
Expected expected(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return {lastQualifying(text, "... PD", 3), lastQualifying(text, "... Polldeck1.00:", 0)};
}

bool answersAgree(const std::string& got, const std::string& want) {
  if (want.size() <= kKeptAnswers) return got == want;
  return got.size() >= kKeptAnswers && want.compare(0, got.size(), got) == 0;
}

// Runs one of the two searches and returns its status, -1 when it returned.
template <typename Search>
int search(Search find, const std::string& path, std::string& number) {
  resetState();
  std::ostringstream out, err;
  con_out = &out;
  con_err = &err;
  int status = exitStatusOf([&] { number = find(path); });
  con_out = &std::cout;
  con_err = &std::cerr;
  return status;
}

void checkSearches(const std::string& path, const Expected& e) {
  std::string number;
  if (search(findPDString, path, number) != -1) fail("the current-format search ended the run");
  const Found& c = e.current;
  if (c.found ? number != c.number || PREFIX != c.prefix || !answersAgree(amem, c.answers)
              : number != "000" || !PREFIX.empty() || !amem.empty())
    fail("the current-format search: number " + number + ", prefix " + PREFIX);
  int status = search(findPD100String, path, number);
  const Found& o = e.old;
  if (o.found
          ? status != -1 || number != "100" || PREFIX != o.prefix || !answersAgree(amem, o.answers)
          : status != 1)
    fail("the version-1.00 search: prefix " + PREFIX);
}

const char* const kCfg001 =
    "/001/002/0006@\nWhat is your age?\nUnder 20\n20 or over\n@\n"
    "Do you smoke?\nYes\nNo\n@\n";
const char* const kCfg100 = "/100/001/0003@\nOld question?\nYes\nNo\n@\n";

// The harness loads no mail module, so a message that looks like mail is read
// as plain text, as the model reads it, and READ and POLL say so first.
std::string mailNote(const std::string& path, const std::string& bytes) {
  if (!looksLikeMail(bytes)) return {};
  return mailReadAsText(path);
}

void checkRead(const std::string& path, const std::string& bytes, const Found& e) {
  const ScratchDir& dir = scratch();
  removeFile("report.txt");
  RunResult run = runInProcess({"READ", dir.path(), path, dir.file("report.txt"), "NOANSI"});
  const std::string note = mailNote(path, bytes);
  if (!e.found) {
    const char* none = "No Polldeck datastring was found!\n";
    if (run.status != 1 || run.err != note + none ||
        dir.read("report.txt") != dos(none + std::string("\n")))
      fail("READ on a message without datastring", run);
  } else if (e.number == "001" || e.number == "100") {
    if (run.status != 0 || run.err != note) fail("READ of a found datastring", run);
    // The message is someone else's: nothing of it may steer a terminal.
    std::string unsafe = foreignControl(dir.read("report.txt"));
    if (!unsafe.empty()) fail("READ's report holds " + unsafe, run);
  } else {
    std::string missing = cantOpenCfg(dir.path() + "PD" + e.number + ".cfg") + "\n";
    if (run.status != 1 || run.err != note + missing)
      fail("READ with a missing questionnaire", run);
  }
}

// Every qualifying line's datastring, the first marker of each format in a
// line, as POLL counts them: the distinct strings of each questionnaire.
std::map<std::string, std::set<std::string>> everyQualifying(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::map<std::string, std::set<std::string>> strings;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = std::min(text.find('\n', from), text.size());
    std::string line = text.substr(from, end - from);
    for (std::size_t digits : {3, 0}) {
      Found f = lastQualifying(line, digits ? "... PD" : "... Polldeck1.00:", digits);
      if (!f.found || f.number == "000") continue;
      // The locator keeps the first 4,096 characters of a line from its marker.
      std::size_t keep = 4096 - f.prefix.size();
      strings[f.number].insert(f.prefix + f.answers.substr(0, keep));
    }
    from = end + 1;
  }
  return strings;
}

// POLL over the message, its CSV checked against the model: each distinct
// string of a questionnaire is counted once, as a vote or as rejected.
void checkPoll(const std::string& path, const std::string& bytes) {
  const ScratchDir& dir = scratch();
  removeFile("poll.csv");
  RunResult run = runInProcess({"POLL", dir.path(), dir.file("poll.csv"), "CSV", path});
  std::map<std::string, std::set<std::string>> strings = everyQualifying(bytes);
  const std::string note = mailNote(path, bytes);
  if (strings.empty()) {
    if (run.status != 1 || run.err != note + "No Polldeck datastring was found!\n")
      fail("POLL on a message without datastring", run);
    return;
  }
  if (run.status != 0 || run.err != note) fail("POLL of found datastrings", run);
  std::map<std::string, std::size_t> counted;
  std::string csv = dir.read("poll.csv");
  std::string unsafe = foreignControl(csv);
  if (!unsafe.empty()) fail("POLL's results hold " + unsafe, run);
  for (std::size_t at = csv.find("\r\n") + 2, end;
       (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string record = csv.substr(at, end - at);
    std::string number = record.substr(2, 3);
    std::size_t votes = std::stoul(record.substr(record.rfind(',') + 1));
    bool rejected = record.compare(5, 2, ",,") == 0;
    bool first_question = record.compare(5, 3, ",1,") == 0;
    if (rejected || first_question) counted[number] += votes;
  }
  for (const auto& [number, distinct] : strings)
    if (counted[number] != distinct.size())
      fail("POLL counted " + std::to_string(counted[number]) + " strings of PD" + number +
               ", not " + std::to_string(distinct.size()),
           run);
}

// Packed files and message bases are read as what they hold, which the
// model does not know; they have harnesses of their own, and here need only
// end the run as any run ends.
bool isAnotherKind(std::string_view bytes) {
  return isPacked(bytes) || isPacket(bytes) || isZip(bytes) ||
         bytes.substr(0, 4) == std::string_view("JAM\0", 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    scratch().write("PD001.cfg", kCfg001);
    scratch().write("PD100.cfg", kCfg100);
    return true;
  }();
  (void)ready;
  std::string bytes = message(std::string_view(reinterpret_cast<const char*>(data), size));
  scratch().write("message.txt", bytes);
  std::string path = scratch().file("message.txt");
  if (isAnotherKind(bytes)) {
    runInProcess({"READ", scratch().path(), path, scratch().file("report.txt"), "NOANSI"});
    runInProcess({"POLL", scratch().path(), scratch().file("poll.csv"), "CSV", path});
    resetState();
    return 0;
  }
  Expected e = expected(bytes);
  checkSearches(path, e);
  checkRead(path, bytes, e.used());
  checkPoll(path, bytes);
  resetState();
  return 0;
}
