#pragma once

#include "platform/native_file.h"

namespace Tools {

// Whether two open files hold the same bytes: sizes first, then a chunk of each at a
// time; anything that cannot be read to its end counts as different.
bool sameContents(Platform::NativeFile &left, Platform::NativeFile &right);

} // namespace Tools
