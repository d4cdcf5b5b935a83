// The zip module, loaded the first time a zip archive is met.
#pragma once

#include <string>

#include "zip/module.h"

// The zip module's reading; null when this build or this system has none
// (the module is missing, foreign or does not load), with what to say of the
// archive named name in failure.
const PolldeckZip* zipModule(const std::string& name, std::string& failure);
