// An arbitrary questionnaire loaded and used for READ's report of an
// arbitrary answer string, in each style, and for MAKE and EDIT.
//
// Input: the questionnaire's bytes, then a line "--", then the answer string
// (up to the next newline). Without the "--" line everything is questionnaire
// and the answer string is empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harness.h"
#include "polldeck.h"

namespace {

const std::string_view kSplit = "\n--\n";

struct Input {
  std::string_view cfg;
  std::string_view answers;
};

Input split(std::string_view data) {
  std::size_t at = data.rfind(kSplit);
  if (at == std::string_view::npos) return {data, {}};
  std::string_view answers = data.substr(at + kSplit.size());
  return {data.substr(0, at + 1), answers.substr(0, answers.find('\n'))};
}

// Splits a file that Polldeck wrote into its lines, CR LF removed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) fail("report line without CR LF");
    all.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return all;
}

// A wrong questionnaire header ends every mode on the console only, before
// any file is written.
void expectWrongCfg(const RunResult& run, const std::string& out) {
  if (run.err != "Wrong CFG file!\n") fail("status 20 without its message", run);
  if (scratch().exists(out)) fail("a file was written for a wrong questionnaire", run);
}

// The three styles differ only in how question lines look, so their reports
// must agree line by line.
void expectStylesAgree(const std::string& plain, const std::string& mail, const std::string& ansi) {
  std::vector<std::string> p = lines(plain), m = lines(mail), a = lines(ansi);
  if (p.size() != m.size() || p.size() != a.size()) fail("report styles differ in length");
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == m[i] && p[i] == a[i]) continue;
    if (m[i] != "> " + p[i] || a[i] != "\x1b[32m" + p[i] + "\x1b[0m")
      fail("report styles disagree on line " + std::to_string(i));
  }
}

void readInEveryStyle(std::string_view answers) {
  const ScratchDir& dir = scratch();
  dir.write("message.txt", "Hello\n... PD001:" + std::string(answers) + "\nBye\n");
  std::string reports[3];
  const char* styles[] = {"NOANSI", "MAIL", "ANSI"};
  for (int s = 0; s < 3; ++s) {
    removeFile("report.txt");
    RunResult run = runInProcess(
        {"READ", dir.path(), dir.file("message.txt"), dir.file("report.txt"), styles[s]});
    if (run.status == 20) {
      expectWrongCfg(run, "report.txt");
      return;
    }
    if (run.status != 0) fail("READ ended with an unexpected status", run);
    if (!run.err.empty() || !run.out.empty()) fail("READ wrote to the console", run);
    reports[s] = dir.read("report.txt");
    if (reports[s].compare(0, dos(PD_SIGN).size(), dos(PD_SIGN)) != 0)
      fail("report without the banner", run);
  }
  expectStylesAgree(reports[0], reports[1], reports[2]);
}

// Each answer character is typed as a small number, so the interviews get
// both valid and invalid replies.
std::string replies(std::string_view answers) {
  std::string keyboard;
  for (char c : answers) keyboard += std::to_string(static_cast<unsigned char>(c) % 16) + "\n";
  return keyboard;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

void makeWithReplies(const std::string& keyboard) {
  const ScratchDir& dir = scratch();
  removeFile("made.txt");
  RunResult run = runInProcess({"MAKE", dir.file("PD001.cfg"), dir.file("made.txt")}, keyboard);
  if (run.status == 20) return expectWrongCfg(run, "made.txt");
  std::string head =
      dos(std::string(PD_SIGN) + "Put the following (tag)line in all your future messages.\n\n");
  std::string made = dir.read("made.txt");
  if (made.compare(0, head.size(), head) != 0) fail("MAKE's file without its head", run);
  if (run.status == 0) {
    if (!run.err.empty() || !endsWith(made, "\r\n\r\n")) fail("MAKE's file is unfinished", run);
  } else if (run.status != 1 || run.err != kNoMoreInput) {
    fail("MAKE ended with an unexpected status", run);
  }
}

// EDIT changes the answers of the message READ used where they stand and
// keeps its other lines, or leaves the file as it was.
void editWithReplies(const std::string& keyboard) {
  const ScratchDir& dir = scratch();
  std::string before = dir.read("message.txt");
  RunResult run = runInProcess({"EDIT", dir.path(), dir.file("message.txt")}, keyboard);
  std::string after = dir.read("message.txt");
  if (run.status == 0) {
    if (!run.err.empty() || !startsWith(after, "Hello\n... PD001:") ||
        !endsWith(after, "\nBye\n") || after.size() < before.size())
      fail("EDIT saved a file of another shape", run);
  } else if (after != before) {
    fail("EDIT changed the file although it failed", run);
  } else if (run.status == 20 ? run.err != "Wrong CFG file!\n"
                              : run.status != 1 || run.err != kNoMoreInput) {
    fail("EDIT ended with an unexpected status", run);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  resetState();
  Input input = split(std::string_view(reinterpret_cast<const char*>(data), size));
  scratch().write("PD001.cfg", std::string(input.cfg));
  readInEveryStyle(input.answers);
  std::string keyboard = replies(input.answers);
  makeWithReplies(keyboard);
  editWithReplies(keyboard);
  resetState();
  return 0;
}
