#include "held_file.h"

#include <vector>

#include "held_file_platform.h"

namespace {

// How long a run waits before it tries a busy file again, where it cannot
// wait for the file itself, and how often it tries one that is briefly closed.
constexpr int kRetryMilliseconds = 20;
constexpr int kOpenAttempts = 50;

void waitAMoment() { waitMilliseconds(kRetryMilliseconds); }

constexpr std::size_t kBlock = std::size_t{1} << 16;

// How long a dotlock may stand untouched before it counts as left over by a
// program that died, as Debian's mail tools count it, and how often a save
// looks again whether one has gone.
constexpr int kStaleDotLockSeconds = 300;
constexpr int kDotLockRetryMilliseconds = 100;

}  // namespace

HeldFile::Result HeldFile::hold(const std::string& name, bool wait) {
  release();
  refusal.clear();
  ReplaceFailure found = findSpot(name, spot);
  if (found == ReplaceFailure::kForeignLink) {
    refusal = replaceRefusal(name, found);
    return kRefused;
  }
  if (found != ReplaceFailure::kNone) return kCannotOpen;
  for (int attempts = 0;;) {
    FileHandle file = openToHold(spot);
    if (file == kNoFile && openedLater(attempts) && ++attempts < kOpenAttempts) {
      waitAMoment();
      continue;
    }
    if (file == kNoFile) return kCannotOpen;
    Locked locked = lockFile(file, wait);
    if (locked == Locked::kBusy) {
      closeFile(file);
      if (!wait) return kBusy;
      waitAMoment();
      continue;
    }
    FileStamp opened;
    FileStamp named;
    if (!stampOf(file, opened) || !opened.regular) {
      closeFile(file);
      return kCannotOpen;
    }
    // The run that held it before may have replaced it by now: the lock is
    // then on a file that no name leads to any more.
    if (!stampAt(spot, named) || !named.sameFile(opened)) {
      closeFile(file);
      continue;
    }
    std::vector<char> block(kBlock);
    bytes.clear();
    if (!readFrom(file, block, &bytes, nullptr) || !stampOf(file, opened)) {
      closeFile(file);
      bytes.clear();
      return kCannotOpen;
    }
    handle = file;
    stamp = opened;
    path = name;
    is_open = true;
    return kHeld;
  }
}

bool HeldFile::unchanged() const {
  if (!is_open) return false;
  FileStamp now;
  FileStamp named;
  if (!stampOf(handle, now) || !now.sameVersion(stamp)) return false;
  if (!stampAt(spot, named) || named.link || !named.sameVersion(stamp)) return false;
  std::vector<char> block(kBlock);
  return readFrom(handle, block, nullptr, &bytes);
}

ReplaceFailure HeldFile::replace(std::string_view new_bytes) {
  Replacement replacement(spot);
  replacement.write(new_bytes);
  replacement.commit(&stamp);
  return replacement.failure();
}

void HeldFile::lockLikeMail(bool with_dotlock, const std::function<void()>& waiting) {
  if (!is_open) return;
  bool told = false;
  auto tell = [&] {
    if (!told && waiting) waiting();
    told = true;
  };
  std::string name = spot.name + ".lock";
  // Made and made known to the ending signals with those held back, so that
  // a Ctrl-C never leaves it behind to hold up the mail.
  while (with_dotlock && dotlock.empty()) {
    holdEndingSignals();
    watchEndingSignals();
    Locked made = makeDotLock(spot, name, kStaleDotLockSeconds);
    if (made == Locked::kYes) {
      dotlock = name;
      setPendingLock(&spot, dotlock.c_str());
    } else {
      unwatchEndingSignals();
    }
    releaseEndingSignals();
    if (made == Locked::kUnsupported) break;
    if (made == Locked::kBusy) {
      tell();
      waitMilliseconds(kDotLockRetryMilliseconds);
    }
  }
  Locked locked = lockBytes(handle, false);
  if (locked == Locked::kBusy) {
    tell();
    locked = lockBytes(handle, true);
  }
  bytes_locked = locked == Locked::kYes;
}

void HeldFile::unlockLikeMail() {
  if (bytes_locked) unlockBytes(handle);
  bytes_locked = false;
  if (dotlock.empty()) return;
  holdEndingSignals();
  removeInSpot(spot, dotlock);
  setPendingLock(nullptr, nullptr);
  unwatchEndingSignals();
  releaseEndingSignals();
  dotlock.clear();
}

void HeldFile::release() {
  unlockLikeMail();
  if (!is_open) return;
  closeFile(handle);
  handle = kNoFile;
  is_open = false;
}
