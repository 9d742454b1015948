#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>

namespace Remote::Server {

// Makes the folder (and its missing parents) and ensures that it is a folder of this
// user, not a link, with mode 0700. A looser existing folder is tightened.
Core::Result<void> ensurePrivateFolder(const QString &path);

// Replaces folder/name with the data. The data goes to a new file created with mode 0600
// beside it, which is synced and renamed over the old one, so that the contents are
// never readable by anybody else, not even while being written, and a crash leaves the
// old file or the new one. Not being able to ensure mode 0600 is a failure.
Core::Result<void> writePrivateFile(const QString &folder, const QString &name,
                                    const QByteArray &data);

// Whether the file's mode lets anybody but its owner in.
bool isReadableByOthers(const QString &path);

} // namespace Remote::Server
