// The zip module's reading, also linked straight into the tests.
#pragma once

#include "zip/module.h"

const PolldeckZip* zipReader();
