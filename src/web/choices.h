// The answers chosen on the page's form, as the script passes them.
#pragma once

#include <string_view>
#include <vector>

// "2,0,,1" as {2, 0, -1, 1}: one answer number per question, separated by
// commas; an empty place, -1, or anything but at most four digits is no answer.
std::vector<int> parseChoices(std::string_view text);
