#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "command.h"
#include "polldeck.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string made_folder;

void removeScratch() {
  std::error_code ec;
  if (!made_folder.empty()) fs::remove_all(made_folder, ec);
}

}  // namespace

const std::string& scratch() {
  static const std::string folder = [] {
    // Memory-backed when the system has it: harnesses write files on every input.
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = base / ("polldeck-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    made_folder = dir.string();
    std::atexit(removeScratch);
    return made_folder + "/";
  }();
  return folder;
}

void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) fail("cannot write the scratch file " + path);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeFile(const std::string& path) {
  std::remove(path.c_str());
}

std::string dos(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

Run runCommand(const std::vector<std::string>& args, std::string_view keyboard) {
  std::vector<const char*> argv{"polldeck"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::istringstream in{std::string(keyboard)};
  std::ostringstream out, err;
  con_in = &in;
  con_out = &out;
  con_err = &err;
  Run run;
  run.status = runPolldeck(static_cast<int>(argv.size()), argv.data());
  con_in = &std::cin;
  con_out = &std::cout;
  con_err = &std::cerr;
  resetState();
  run.out = out.str();
  run.err = err.str();
  return run;
}

namespace {

void showBytes(const char* name, const std::string& text) {
  std::fprintf(stderr, "%s (%zu bytes): \"", name, text.size());
  for (std::size_t i = 0; i < text.size() && i < 2000; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127 && c != '"' && c != '\\')
      std::fputc(c, stderr);
    else
      std::fprintf(stderr, "\\x%02x", c);
  }
  std::fprintf(stderr, "\"\n");
}

}  // namespace

void fail(const std::string& what, const Run& run) {
  std::fprintf(stderr, "\n*** %s\nstatus %d\n", what.c_str(), run.status);
  showBytes("stdout", run.out.size() > 2000 ? run.out.substr(run.out.size() - 2000) : run.out);
  showBytes("stderr", run.err);
  std::abort();
}
