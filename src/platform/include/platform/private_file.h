#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// Files that must never be readable by anybody but this user, such as keys. Each call
// gives 0, or the errno of what failed.

// Makes the folder (and its missing parents) and ensures that it is a folder of this
// user, not a link, with mode 0700. A looser existing folder is tightened. Something
// else at the path gives ENOTDIR, a folder of another user EPERM.
[[nodiscard]] int ensurePrivateFolder(const QString &path);

// Replaces folder/name with the data. The data goes to a new file created with mode 0600
// beside it, which is synced and renamed over the old one, so that the contents are
// never readable by anybody else, not even while being written, and a crash leaves the
// old file or the new one. Not being able to ensure mode 0600 is a failure.
[[nodiscard]] int writePrivateFile(const QString &folder, const QString &name,
                                   const QByteArray &data);

// Whether the file's mode lets anybody but its owner in.
bool isReadableByOthers(const QString &path);

} // namespace Platform
