#pragma once

#include "tools/diff_script.h"

#include <stop_token>

namespace Tools {

// Whether two open files hold the same bytes: sizes first, then a chunk of each at a
// time; a file that could not be opened (null), or cannot be read to its end, counts as
// different, and so does a comparison stopped half-way.
bool sameContents(DiffFileReader *left, DiffFileReader *right, std::stop_token stop = {});

} // namespace Tools
