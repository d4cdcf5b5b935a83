// What the fuzz harnesses share beyond the tests' own helpers (tests/support.h):
// one scratch folder per process, and a way to fail loudly.
#pragma once

#include <string>

#include "support.h"

// The scratch folder of this process, removed when it ends.
const ScratchDir& scratch();

// Removes a file of the scratch folder, if it is there.
void removeFile(const std::string& name);

// Reports a broken expectation with what the run left behind and aborts, so
// libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what, const RunResult& run = {});
