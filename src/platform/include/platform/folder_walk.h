#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <stop_token>

namespace Platform {

// Every folder below `root` (not the root itself), depth first, for indexes of folder
// names. Each folder is numbered in the order it is met, from 1 (the root is 0), and
// handed to `visit` with its parent's number and its name, decoded with PathCodec.
// Names starting with "." are skipped with everything below them, symbolic links are
// never entered, folders on another file system (a mounted disk, a network share, a
// pseudo file system) are not entered, and a folder that cannot be read is skipped.
// Runs on the calling thread; call it off the main thread. Returns false when `stop`
// ended the walk early.
bool walkFolders(const QString &root, std::stop_token stop,
                 const std::function<void(quint32 parent, QStringView name)> &visit);

} // namespace Platform
