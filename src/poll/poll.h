// POLL: the results of the questionnaires across whole message bases.
#pragma once

#include <string>
#include <vector>

#include "report/style.h"

// Counts every writer's datastring in the message files ("-": standard input)
// against the questionnaires in folder and writes the results into out_path
// ("-": standard output, with the console's newlines) in style. Never returns:
// status 0 after the results; 1 when a file cannot be read or written, or no
// datastring was found in any file; 20 for a malformed questionnaire header.
[[noreturn]] void showPoll(const std::string& folder, const std::string& out_path,
                           ReportStyle style, const std::vector<std::string>& files);
