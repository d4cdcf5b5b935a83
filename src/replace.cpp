#include "replace.h"

#include <cerrno>
#include <chrono>
#include <random>

#include "format.h"
#include "replace_platform.h"
#include "safe_text.h"

namespace {

// A name for the new file beside name that no other run is likely to pick:
// random, so that names left over from interrupted saves never use them up.
// The process and a clock are mixed in, so that even a source of randomness
// that repeats itself in every process gives each run other names.
std::string besideName(const std::string& name) {
  static unsigned long long counter = 0;
  static std::random_device device;
  unsigned long long noise = (static_cast<unsigned long long>(device()) << 32) ^ device();
  noise ^=
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  noise ^= processNumber() << 40;
  noise += ++counter * 0x9E3779B97F4A7C15ull;
  static const char digits[] = "0123456789abcdef";
  std::string beside = name + ".pd";
  for (int i = 0; i < 12; ++i, noise >>= 4) beside += digits[noise & 15];
  return beside + "~";
}

// Holds the ending signals back while it lives.
struct EndingSignalsHeld {
  EndingSignalsHeld() { holdEndingSignals(); }
  ~EndingSignalsHeld() { releaseEndingSignals(); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

}  // namespace

ReplaceFailure findSpot(const std::string& path, FileSpot& spot) {
  switch (findSpotOf(path, spot)) {
    case SpotFound::kFound:
      return ReplaceFailure::kNone;
    case SpotFound::kForeignLink:
      return ReplaceFailure::kForeignLink;
    case SpotFound::kNoFolder:
      break;
  }
  return ReplaceFailure::kCannotWrite;
}

std::string replaceRefusal(const std::string& path, ReplaceFailure failure) {
  switch (failure) {
    case ReplaceFailure::kForeignLink:
      return format(
          "\"%s\" is a symbolic link that another user made in a shared folder; Polldeck will "
          "not write through it...\n",
          safeText(path).c_str());
    case ReplaceFailure::kChanged:
      return format("\"%s\" was changed by another program while it was being edited...\n",
                    safeText(path).c_str());
    case ReplaceFailure::kNone:
    case ReplaceFailure::kCannotWrite:
      break;
  }
  return "";
}

Replacement::Replacement(const std::string& path) : spot_(own_spot_) {
  failure_ = findSpot(path, own_spot_);
  if (failure_ == ReplaceFailure::kNone) create();
}

Replacement::Replacement(const FileSpot& spot) : spot_(spot) {
  failure_ = spot.found() ? ReplaceFailure::kNone : ReplaceFailure::kCannotWrite;
  if (failure_ == ReplaceFailure::kNone) create();
}

// Only a regular file is replaced, and only one that could be opened for
// writing: a read-only datastring file is not replaced behind its back.
// The new file is made known to the ending signals as it is created, so
// that they remove it.
void Replacement::create() {
  FileStamp old;
  bool absent = false;
  if (!stampAt(spot_, old, &absent) && !absent) failure_ = ReplaceFailure::kCannotWrite;
  if (!absent && (!old.regular || !mayWriteAt(spot_))) failure_ = ReplaceFailure::kCannotWrite;
  if (failure_ != ReplaceFailure::kNone) return;
  EndingSignalsHeld held;
  watchEndingSignals();
  for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
    temp_ = besideName(spot_.name);
    file_ = createInSpot(spot_, temp_);
    // A name another file has is skipped; any other failure would be the
    // same for every name.
    if (!file_ && errno != EEXIST) break;
  }
  if (file_) {
    setPendingFile(&spot_, temp_.c_str());
  } else {
    temp_.clear();
    unwatchEndingSignals();
    failure_ = ReplaceFailure::kCannotWrite;
  }
}

Replacement::~Replacement() {
  if (temp_.empty()) return;
  if (file_) std::fclose(file_);
  EndingSignalsHeld held;
  if (!renamed_) removeInSpot(spot_, temp_);
  setPendingFile(nullptr, nullptr);
  unwatchEndingSignals();
}

bool Replacement::write(std::string_view bytes) {
  if (!file_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    failure_ = ReplaceFailure::kCannotWrite;
  return failure_ == ReplaceFailure::kNone;
}

bool Replacement::commit(const FileStamp* held) {
  if (!file_ || failure_ != ReplaceFailure::kNone) {
    if (failure_ == ReplaceFailure::kNone) failure_ = ReplaceFailure::kCannotWrite;
    return false;
  }
  // On the disk before the rename, so a crash leaves the old text or the new.
  bool written = std::fflush(file_) == 0 && !std::ferror(file_) && syncToDisk(file_);
  if (before_rename_for_tests) before_rename_for_tests(spot_.folder_path + temp_);
  written = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  if (!written) {
    failure_ = ReplaceFailure::kCannotWrite;
    return false;
  }
  // The last look at the name, right before the rename: whatever took the
  // held file's place, or changed it, since it was read is not written over.
  FileStamp now;
  if (held && (!stampAt(spot_, now) || now.link || !now.sameVersion(*held))) {
    failure_ = ReplaceFailure::kChanged;
    return false;
  }
  EndingSignalsHeld signals_held;
  renamed_ = renameInSpot(spot_, temp_, held != nullptr);
  if (renamed_) setPendingFile(nullptr, nullptr);
  if (!renamed_) failure_ = ReplaceFailure::kCannotWrite;
  return renamed_;
}

ReplaceFailure replaceFile(const std::string& path, const std::vector<std::string_view>& pieces) {
  Replacement replacement(path);
  for (std::string_view piece : pieces) replacement.write(piece);
  replacement.commit();
  return replacement.failure();
}
