#pragma once

#include "platform/native_file.h"

#include <stop_token>

namespace Tools {

// Whether two open files hold the same bytes: sizes first, then a chunk of each at a
// time; anything that cannot be read to its end counts as different, and so does a
// comparison stopped half-way.
bool sameContents(Platform::NativeFile &left, Platform::NativeFile &right,
                  std::stop_token stop = {});

} // namespace Tools
