#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "command.h"
#include "polldeck.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

RunResult runInProcess(const std::vector<std::string>& args, const std::string& input) {
  std::vector<const char*> argv{"polldeck"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::istringstream in(input);
  std::ostringstream out, err;
  std::istream* saved_in = con_in;
  std::ostream* saved_out = con_out;
  std::ostream* saved_err = con_err;
  con_in = &in;
  con_out = &out;
  con_err = &err;
  RunResult result;
  result.status = runPolldeck(static_cast<int>(argv.size()), argv.data());
  con_in = saved_in;
  con_out = saved_out;
  con_err = saved_err;
  result.out = out.str();
  result.err = err.str();
  return result;
}

namespace {

std::string quote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string withoutCR(std::string text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

namespace {

// The Wine run picks the program tests by their suite's name, so a program
// test in another suite would silently never meet the Windows build.
bool inProgramSuite() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string_view suite = test ? test->test_suite_name() : "";
  std::string_view ending = "Program";
  return suite.size() >= ending.size() && suite.substr(suite.size() - ending.size()) == ending;
}

std::string programPath() {
  return envOr("POLLDECK_TEST_BINARY", POLLDECK_BINARY);
}

}  // namespace

bool testingWindowsBuild() {
  std::string path = programPath();
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

RunResult runBinary(const std::string& folder, const std::vector<std::string>& args,
                    const std::string& input) {
  if (!inProgramSuite())
    ADD_FAILURE() << "runBinary called from a suite whose name does not end in \"Program\"";
  ScratchDir io;
  io.write("stdin", input);
  std::string command = "cd " + quote(folder) + " && ";
  std::string runner = envOr("POLLDECK_TEST_RUNNER", "");
  if (!runner.empty()) command += runner + " ";
  command += quote(programPath());
  for (const std::string& a : args) command += " " + quote(a);
  command += " <" + quote(io.file("stdin")) + " >" + quote(io.file("stdout")) + " 2>" +
             quote(io.file("stderr"));
  int raw = std::system(command.c_str());
  RunResult result;
#ifdef _WIN32
  result.status = raw;
#else
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  result.out = withoutCR(io.read("stdout"));
  result.err = withoutCR(io.read("stderr"));
  return result;
}

std::string dos(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string banner() {
  return PD_SIGN;
}

ScratchDir::ScratchDir() {
  std::random_device rd;
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate = base / ("polldeck-test-" + std::to_string(rd()));
    if (fs::create_directory(candidate)) {
      root = candidate.string();
      break;
    }
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(root, ec);
}

std::string ScratchDir::path() const {
  return root + "/";
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(fs::path(root) / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
  fs::path p = fs::path(root) / name;
  if (!fs::exists(p)) return "<missing>";
  return slurp(p);
}

bool ScratchDir::exists(const std::string& name) const {
  return fs::exists(fs::path(root) / name);
}

std::string sourcePath(const std::string& relative) {
  return std::string(POLLDECK_SOURCE_DIR) + "/" + relative;
}
