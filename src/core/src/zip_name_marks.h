#pragma once

#include "core/result.h"

namespace Platform {
class FileSystem;
}

namespace Core::Archives {

// libarchive marks every name that is not ASCII as UTF-8 whenever the locale is UTF-8,
// whatever its bytes are. A name that is not UTF-8 (a file named on an older system) then
// makes other programs refuse the whole archive. This takes the mark off those names
// again, in the entry's own header and in the central directory, so that others read
// them as bytes of another character set, as every unmarked name is read, and an
// expander on Linux writes back the very bytes. The names that are UTF-8 keep their mark.
//
// `readFd` and `writeFd` are the finished ZIP archive, opened for reading and for writing.
Result<void> unmarkNonUtf8Names(Platform::FileSystem &fileSystem, int readFd, int writeFd);

} // namespace Core::Archives
