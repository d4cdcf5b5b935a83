#include "support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "checker/check.h"
#include "command.h"
#include "polldeck.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// Runs one whole command line through entry with the console swapped for
// strings.
RunResult runEntry(int (*entry)(int, const char* const*), const char* name,
                   const std::vector<std::string>& args, const std::string& input) {
  std::vector<const char*> argv{name};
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
  result.status = entry(static_cast<int>(argv.size()), argv.data());
  con_in = saved_in;
  con_out = saved_out;
  con_err = saved_err;
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace

RunResult runInProcess(const std::vector<std::string>& args, const std::string& input) {
  return runEntry(runPolldeck, "polldeck", args, input);
}

RunResult runCheckInProcess(const std::vector<std::string>& args) {
  return runEntry(runCheck, "polldeck-check", args, "");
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

RunResult runProgram(const std::string& binary, const std::string& folder,
                     const std::vector<std::string>& args, const std::string& input) {
  ScratchDir io;
  io.write("stdin", input);
  std::string command = "cd " + quote(folder) + " && ";
  std::string runner = envOr("POLLDECK_TEST_RUNNER", "");
  if (!runner.empty()) command += runner + " ";
  command += quote(binary);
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

}  // namespace

RunResult runBinary(const std::string& folder, const std::vector<std::string>& args,
                    const std::string& input) {
  return runProgram(envOr("POLLDECK_TEST_BINARY", POLLDECK_BINARY), folder, args, input);
}

RunResult runCheckBinary(const std::string& folder, const std::vector<std::string>& args) {
  return runProgram(envOr("POLLDECK_TEST_CHECK_BINARY", POLLDECK_CHECK_BINARY), folder, args, "");
}

std::string dos(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string banner() { return PD_SIGN; }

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

std::string ScratchDir::path() const { return root + "/"; }

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(fs::path(root) / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
  fs::path p = fs::path(root) / name;
  if (!fs::exists(p)) return "<missing>";
  return slurp(p);
}

bool ScratchDir::exists(const std::string& name) const { return fs::exists(fs::path(root) / name); }

std::string sourcePath(const std::string& relative) {
  return std::string(POLLDECK_SOURCE_DIR) + "/" + relative;
}
