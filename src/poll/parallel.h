// POLL's files read by several readers side by side (see pool.h): each file
// a job, a large mailbox cut at its separator lines into pieces, what they
// find counted in the order a single reading meets it, so that the results,
// the messages and the way the run ends are those of a single reading.
#pragma once

#include <string>
#include <vector>

#include "poll/found.h"

// Reads every message under files with at most readers readers into counter.
void readInParallel(int readers, const std::vector<std::string>& files, FoundCounter& counter);
