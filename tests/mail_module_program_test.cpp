// Which mail module the program loads, and what it does with mail when it has
// none it can use: run on copies of the built program and its module, placed
// in folders of the tests' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "mail/module.h"
#include "support.h"

#ifdef POLLDECK_MAIL_MODULE
#include <link.h>
#include <unistd.h>

#include <cstring>
#endif

namespace fs = std::filesystem;

namespace {

// Mail whose datastring only its reader puts together: read as plain text the
// string ends at the soft line break, and READ finds it tampered.
const char* const kMail =
    "From: Tom Brecker <tom.brecker@harbour.example>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Hello.\n"
    "... PD001:B=\n"
    "A\n";

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder with the questionnaire in q/ and messages of the test's own.
struct Messages {
  Messages() {
    fs::create_directory(dir.file("q"));
    dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
    dir.write("mail.eml", kMail);
    // The same text with an empty line first is no mail to anyone.
    dir.write("text.txt", std::string("\n") + kMail);
  }
  ScratchDir dir;
};

}  // namespace

#ifdef POLLDECK_MAIL_MODULE

namespace {

const fs::perms kOwnerOnlyWrites = fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec;

// A copy of the built program in tree/bin/, in a folder that only its owner
// may change, with the questionnaire and the mail beside it.
struct ProgramCopy : Messages {
  ProgramCopy() {
    fs::permissions(dir.root, kOwnerOnlyWrites);
    tree = fs::canonical(dir.root).string() + "/tree";
    bin = tree + "/bin";
    fs::create_directories(bin);
    fs::permissions(tree, kOwnerOnlyWrites);
    fs::permissions(bin, kOwnerOnlyWrites);
    fs::copy_file(POLLDECK_BINARY, bin + "/polldeck");
  }
  // Puts the module from into folder (inside tree; created as needed).
  std::string placeModule(const std::string& folder,
                          const std::string& from = POLLDECK_MAIL_MODULE) {
    fs::create_directories(folder);
    std::string module = fs::weakly_canonical(folder + "/polldeck-mail.so").string();
    fs::copy_file(from, module);
    return module;
  }
  // The module where a build folder has it: beside the program.
  std::string besideProgram() { return placeModule(bin); }
  // The module where the package puts it, seen from the program.
  std::string whereInstalled() { return placeModule(bin + "/" POLLDECK_MAIL_MODULE_FROM_PROGRAM); }
  RunResult run(const std::vector<std::string>& args) {
    return runBinaryAt(bin + "/polldeck", dir.root, args);
  }
  RunResult read() { return run({"READ", "q/", "mail.eml", "out.txt", "NOANSI"}); }

  std::string tree;
  std::string bin;
};

// A module installed where the program was built to look would be loaded
// whatever the test placed.
bool installedModuleInTheWay() { return fs::exists(POLLDECK_MAIL_MODULE_INSTALLED); }

// Why the module tests can't run here; empty when they can.
std::string whyNoModuleTests() {
  if (testingWindowsBuild()) return "the Windows build has no mail module";
  if (installedModuleInTheWay()) return "a module is installed in " POLLDECK_MAIL_MODULE_INSTALLED;
  return {};
}

// What the built program in the build folder, which has its module, writes
// for the mail; and what it writes for the same text read as plain text.
struct Reference {
  Reference() {
    runBinaryAt(POLLDECK_BINARY, m.dir.root, {"READ", "q/", "mail.eml", "mail.out", "NOANSI"});
    runBinaryAt(POLLDECK_BINARY, m.dir.root, {"READ", "q/", "text.txt", "text.out", "NOANSI"});
    as_mail = m.dir.read("mail.out");
    as_text = m.dir.read("text.out");
  }
  Messages m;
  std::string as_mail;
  std::string as_text;
};

std::string refusal(const std::string& module, const std::string& why) {
  return "Not loading the mail module " + module + ": " + why + "\n";
}

// One way to place modules: the lines the program must print about them come
// back, and loads tells whether it then reads the mail as mail.
struct Placement {
  std::string name;
  bool loads;
  std::function<std::string(ProgramCopy&)> place;
};

// A module that is loaded reads the mail; one that is not is named with the
// reason, and the mail is read as plain text, as by a program without one.
void expectPlacements(const std::vector<Placement>& cases) {
  Reference reference;
  ASSERT_NE(reference.as_mail, reference.as_text);
  for (const Placement& c : cases) {
    ProgramCopy copy;
    std::string refused = c.place(copy);
    RunResult r = copy.read();
    EXPECT_EQ(0, r.status) << c.name;
    EXPECT_EQ(refused + (c.loads ? "" : mailReadAsText("mail.eml")), r.err) << c.name;
    EXPECT_EQ(c.loads ? reference.as_mail : reference.as_text, copy.dir.read("out.txt")) << c.name;
  }
}

void chmod(const std::string& path, fs::perms perms) { fs::permissions(path, perms); }

const fs::perms kAnyoneWrites = fs::perms::all;
const fs::perms kGroupWrites = kOwnerOnlyWrites | fs::perms::group_write;
const fs::perms kSticky = fs::perms::all | fs::perms::sticky_bit;

}  // namespace

TEST(MailModuleProgram, OnlyAModuleThatNobodyElseCanChangeIsLoaded) {
  if (std::string why = whyNoModuleTests(); !why.empty()) GTEST_SKIP() << why;
  expectPlacements({
      {"beside the program, as in a build folder", true,
       [](ProgramCopy& p) {
         p.besideProgram();
         return "";
       }},
      {"where the package puts it, as unpacked", true,
       [](ProgramCopy& p) {
         p.whereInstalled();
         return "";
       }},
      {"the program's folder writable by anyone", false,
       [](ProgramCopy& p) {
         std::string module = p.besideProgram();
         chmod(p.bin, kAnyoneWrites);
         return refusal(module, "the folder " + p.bin + " is writable by anyone");
       }},
      {"a folder above writable by its group", false,
       [](ProgramCopy& p) {
         std::string module = p.besideProgram();
         chmod(p.tree, kGroupWrites);
         return refusal(module, "the folder " + p.tree + " is writable by its group");
       }},
      {"the package's module folder under one that anyone may write to", false,
       [](ProgramCopy& p) {
         std::string module = p.whereInstalled();
         chmod(p.tree, kAnyoneWrites);
         return refusal(module, "the folder " + p.tree + " is writable by anyone");
       }},
      {"the module writable by its group", false,
       [](ProgramCopy& p) {
         std::string module = p.besideProgram();
         chmod(module, kGroupWrites);
         return refusal(module, "it is writable by its group");
       }},
      {"a link to a module in a folder that anyone may write to", false,
       [](ProgramCopy& p) {
         std::string module = p.placeModule(p.tree + "/open");
         chmod(p.tree + "/open", kAnyoneWrites);
         fs::create_symlink(module, p.bin + "/polldeck-mail.so");
         return refusal(module, "the folder " + p.tree + "/open is writable by anyone");
       }},
      {"a folder whose name sets the terminal's title, writable by anyone", false,
       [](ProgramCopy& p) {
         std::string module = p.placeModule(p.tree + "/open\x1b]0;PWNED\x07");
         chmod(p.tree + "/open\x1b]0;PWNED\x07", kAnyoneWrites);
         fs::create_symlink(module, p.bin + "/polldeck-mail.so");
         return refusal(p.tree + "/open?]0;PWNED?/polldeck-mail.so",
                        "the folder " + p.tree + "/open?]0;PWNED? is writable by anyone");
       }},
      {"a module passed over for the next place's", true,
       [](ProgramCopy& p) {
         std::string module = p.whereInstalled();
         std::string folder = fs::path(module).parent_path().string();
         chmod(folder, kAnyoneWrites);
         p.besideProgram();
         return refusal(module, "the folder " + folder + " is writable by anyone");
       }},
  });
}

TEST(MailModuleProgram, AModuleOwnedByAnotherUserIsNotLoaded) {
  if (std::string why = whyNoModuleTests(); !why.empty()) GTEST_SKIP() << why;
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  auto give = [](const std::string& path) {
    EXPECT_EQ(0, ::lchown(path.c_str(), 65534, 65534)) << path;
  };
  expectPlacements({
      {"the module another user's", false,
       [&](ProgramCopy& p) {
         std::string module = p.besideProgram();
         give(module);
         return refusal(module, "it belongs to another user (uid 65534)");
       }},
      {"the program's folder another user's", false,
       [&](ProgramCopy& p) {
         std::string module = p.besideProgram();
         give(p.bin);
         return refusal(module, "the folder " + p.bin + " belongs to another user (uid 65534)");
       }},
      // Such a folder lets nobody else rename or remove what lies in it, as /tmp.
      {"a folder above that anyone may write to, sticky and root's", true,
       [&](ProgramCopy& p) {
         p.besideProgram();
         chmod(p.tree, kSticky);
         return "";
       }},
      {"a folder above that anyone may write to, sticky and another user's", false,
       [&](ProgramCopy& p) {
         std::string module = p.besideProgram();
         chmod(p.tree, kSticky);
         give(p.tree);
         return refusal(module, "the folder " + p.tree + " belongs to another user (uid 65534)");
       }},
  });
}

namespace {

// Makes the module out of bytes.
std::function<void(const std::string&)> moduleOf(const std::string& bytes) {
  return [bytes](const std::string& module) { std::ofstream(module, std::ios::binary) << bytes; };
}

// The module cut to size bytes, its section headers, which the loader does not
// need, dropped from its header, so that only its segments tell how long it is.
std::string withoutSectionHeaders(std::string module, std::size_t size) {
  ElfW(Ehdr) header;
  std::memcpy(&header, module.data(), sizeof header);
  header.e_shoff = 0;
  header.e_shnum = 0;
  header.e_shstrndx = 0;
  std::memcpy(&module[0], &header, sizeof header);
  return module.substr(0, size);
}

std::function<void(const std::string&)> copyOf(const std::string& from) {
  return [from](const std::string& module) { fs::copy_file(from, module); };
}

}  // namespace

TEST(MailModuleProgram, AModuleThatCantBeUsedEndsARunThatMeetsMail) {
  if (std::string why = whyNoModuleTests(); !why.empty()) GTEST_SKIP() << why;
  const std::string built = fileBytes(POLLDECK_MAIL_MODULE);
  const std::string size = std::to_string(built.size());
  const std::string one_less = std::to_string(built.size() - 1);
  const struct {
    std::string name;
    std::function<void(const std::string& module)> make;
    std::string why;  // the reason given, or its start
  } cases[] = {
      {"cut to 1000 bytes", moduleOf(built.substr(0, 1000)),
       "it is cut short (1000 bytes, where its headers need "},
      {"cut by one byte", moduleOf(built.substr(0, built.size() - 1)),
       "it is cut short (" + one_less + " bytes, where its headers need " + size + ")"},
      {"cut to 1000 bytes, without section headers", moduleOf(withoutSectionHeaders(built, 1000)),
       "it is cut short (1000 bytes, where its headers need "},
      {"only its ELF header's start", moduleOf(built.substr(0, 20)),
       "it is cut short (20 bytes, where its headers need "},
      {"a shell script", moduleOf("#!/bin/sh\necho hello\n"), "it is not a shared library (ELF)"},
      {"empty", moduleOf(""), "it is not a shared library (ELF)"},
      {"another interface version", copyOf(POLLDECK_MAIL_MODULE_V99),
       "it has interface version 99, where this Polldeck needs " + std::to_string(kMailInterface)},
      {"no interface version", copyOf(POLLDECK_MAIL_MODULE_UNVERSIONED),
       "it does not tell its interface version"},
      {"a folder", [](const std::string& module) { fs::create_directory(module); },
       "it is not a regular file"},
  };
  for (const auto& c : cases) {
    ProgramCopy copy;
    std::string module = copy.bin + "/polldeck-mail.so";
    c.make(module);
    std::string message = "Can't use the mail module " + module + ": " + c.why;
    RunResult read = copy.read();
    EXPECT_EQ(1, read.status) << c.name;
    EXPECT_EQ(message, read.err.substr(0, message.size())) << c.name << ": " << read.err;
    EXPECT_EQ(1, std::count(read.err.begin(), read.err.end(), '\n')) << c.name << ": " << read.err;
    // READ copies its errors into its output file, as always.
    EXPECT_EQ(dos(read.err), copy.dir.read("out.txt")) << c.name;
    RunResult poll = copy.run({"POLL", "q/", "poll.txt", "NOANSI", "text.txt", "mail.eml"});
    EXPECT_EQ(1, poll.status) << c.name;
    EXPECT_EQ(read.err, poll.err) << c.name;
    // A run that meets no mail does not need the module.
    RunResult plain = copy.run({"READ", "q/", "text.txt", "plain.txt", "NOANSI"});
    EXPECT_EQ(0, plain.status) << c.name;
    EXPECT_EQ("", plain.err) << c.name;
  }
}

// A module that runs out of memory ends the run with the program's
// out-of-memory words and status 1, as the program itself does.
TEST(MailModuleProgram, AModuleOutOfMemoryEndsTheRunWithItsWords) {
  if (std::string why = whyNoModuleTests(); !why.empty()) GTEST_SKIP() << why;
  ProgramCopy copy;
  copy.placeModule(copy.bin, POLLDECK_MAIL_MODULE_NO_MEMORY);
  const std::string words = "Not enough memory, Polldeck needs atleast ";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"READ", "q/", "mail.eml", "out.txt", "NOANSI"},
        std::vector<std::string>{"POLL", "q/", "poll.txt", "NOANSI", "text.txt", "mail.eml"}}) {
    RunResult run = copy.run(args);
    EXPECT_EQ(1, run.status) << args[0];
    EXPECT_EQ(0u, run.err.rfind(words, 0)) << args[0] << ": " << run.err;
  }
}

// Mail that needs no decoding is read without the module: a run that meets
// only such mail does not load it, so that even a module of another make,
// which would end a run that needs it, goes unnoticed, and the mail reads as
// the built program reads it.
TEST(MailModuleProgram, PlainMailIsReadWithoutLoadingTheModule) {
  if (std::string why = whyNoModuleTests(); !why.empty()) GTEST_SKIP() << why;
  const std::string plain =
      "From tom.brecker@harbour.example Mon Mar 13 09:00:00 2023\n"
      "From: Tom Brecker <tom.brecker@harbour.example>\n"
      "Date: Mon, 13 Mar 2023 09:00:00 +0100\n"
      "MIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=us-ascii\n"
      "\n"
      "... PD001:AB\n"
      "\n"
      "From hanna@lantern.example Mon Mar 13 23:41:09 2023\n"
      "From: Hanna Lindqvist <hanna@lantern.example>\n"
      "Date: Mon, 13 Mar 2023 23:41:09 +0100\n"
      "\n"
      "Hello.\n"
      "... PD001:BA\n";
  Messages built;
  built.dir.write("plain.mbox", plain);
  const std::vector<std::string> read = {"READ", "q/", "plain.mbox", "out.txt", "NOANSI"};
  const std::vector<std::string> poll = {"POLL", "q/", "poll.txt", "NOANSI", "plain.mbox"};
  RunResult built_read = runBinaryAt(POLLDECK_BINARY, built.dir.root, read);
  RunResult built_poll = runBinaryAt(POLLDECK_BINARY, built.dir.root, poll);
  ASSERT_EQ(0, built_read.status) << built_read.err;
  ASSERT_EQ(0, built_poll.status) << built_poll.err;

  ProgramCopy copy;
  copy.placeModule(copy.bin, POLLDECK_MAIL_MODULE_V99);
  copy.dir.write("plain.mbox", plain);
  RunResult r = copy.run(read);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(built.dir.read("out.txt"), copy.dir.read("out.txt"));
  RunResult p = copy.run(poll);
  EXPECT_EQ(0, p.status);
  EXPECT_EQ("", p.err);
  EXPECT_EQ(built.dir.read("poll.txt"), copy.dir.read("poll.txt"));
  // The mail that needs the module still finds it can't be used.
  EXPECT_EQ(1, copy.read().status);
}

#endif  // POLLDECK_MAIL_MODULE

namespace {

// The program with no mail reader: the Windows build or one built without
// mail as it is, otherwise a copy of the built program alone in a folder,
// where it finds no module.
struct WithoutReader {
  WithoutReader() {
#ifdef POLLDECK_MAIL_MODULE
    if (testingWindowsBuild()) return;
    copy = alone.path() + "polldeck";
    fs::copy_file(POLLDECK_BINARY, copy);
#endif
  }
  RunResult run(const std::string& folder, const std::vector<std::string>& args,
                const std::string& input) {
    return copy.empty() ? runBinary(folder, args, input) : runBinaryAt(copy, folder, args, input);
  }
  ScratchDir alone;
  std::string copy;
};

}  // namespace

// Each run that meets mail says once that it reads it as plain text, and
// otherwise does just what it does with the same text that is not mail.
TEST(MailWithoutReaderProgram, SaysOnceThatMailIsReadAsPlainText) {
#ifdef POLLDECK_MAIL_MODULE
  if (!testingWindowsBuild() && installedModuleInTheWay())
    GTEST_SKIP() << "a module is installed in " POLLDECK_MAIL_MODULE_INSTALLED;
#endif
  WithoutReader program;
  const std::string example = fileBytes(sourcePath("examples/mail.eml"));
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::string mail;  // the mail named in the message
  } cases[] = {
      {"READ", {"READ", "q/", "mail.eml", "out.txt", "NOANSI"}, "", "mail.eml"},
      {"READ on the shipped mail",
       {"READ", "q/", "example.eml", "out.txt", "NOANSI"},
       "",
       "example.eml"},
      {"READ from standard input",
       {"READ", "q/", "-", "out.txt", "NOANSI"},
       kMail,
       "Standard input"},
      {"POLL over a message and two mails",
       {"POLL", "q/", "out.txt", "NOANSI", "text.txt", "mail.eml", "example.eml"},
       "",
       "mail.eml"},
  };
  for (const auto& c : cases) {
    Messages m;
    m.dir.write("example.eml", example);
    m.dir.write("example.txt", "\n" + example);
    RunResult mail = program.run(m.dir.root, c.args, c.input);
    std::string mail_report = m.dir.read("out.txt");
    std::vector<std::string> text_args;
    for (const std::string& arg : c.args)
      text_args.push_back(arg == "mail.eml"      ? "text.txt"
                          : arg == "example.eml" ? "example.txt"
                                                 : arg);
    RunResult text = program.run(m.dir.root, text_args, c.input.empty() ? "" : "\n" + c.input);
    EXPECT_EQ(text.status, mail.status) << c.name;
    EXPECT_EQ(mailReadAsText(c.mail) + text.err, mail.err) << c.name;
    EXPECT_EQ(m.dir.read("out.txt"), mail_report) << c.name;
  }
}

// The mail's name is shown with its controls as '?', as in every message.
TEST(MailWithoutReaderProgram, NamesTheMailWithoutItsControls) {
  if (testingWindowsBuild()) GTEST_SKIP() << "Windows takes no control characters in a file name";
#ifdef POLLDECK_MAIL_MODULE
  if (installedModuleInTheWay())
    GTEST_SKIP() << "a module is installed in " POLLDECK_MAIL_MODULE_INSTALLED;
#endif
  WithoutReader program;
  Messages m;
  m.dir.write("mail\x1b]0;PWNED\x07.eml", kMail);
  RunResult r =
      program.run(m.dir.root, {"READ", "q/", "mail\x1b]0;PWNED\x07.eml", "out.txt", "NOANSI"}, "");
  EXPECT_EQ(mailReadAsText("mail?]0;PWNED?.eml"), r.err);
}
