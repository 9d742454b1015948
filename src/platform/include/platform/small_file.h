#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace Platform {

// The whole of a small file that another program or the user may have put in place (a
// settings file, a list of folders, an address file, a database of file kinds), read
// without ever waiting on it: what stands there may be a FIFO that nobody writes or a
// link to an endless device. The file at `path` (links followed) is opened without
// waiting and read only when the open descriptor is a regular file of at most `limit`
// bytes. The buffer is as large as the file, not as the limit. A refusal says why, as
// its code:
// - ENOENT (or another errno of the open) when there is nothing to read there or it
//   cannot be opened;
// - EINVAL when it is no regular file (a FIFO, a device, a folder, a socket);
// - EFBIG when it holds more than `limit` bytes;
// - the errno of a read that failed part way.
// A path as FileSystem takes it (PathCodec text). The machine's file system; a test
// reaches it through FileSystem::readSmallFile, which a fake can make fail.
[[nodiscard]] Result<QByteArray> readSmallFile(const QString &path, qint64 limit);

} // namespace Platform
