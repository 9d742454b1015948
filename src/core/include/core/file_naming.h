#pragma once

#include <QString>

#include <functional>

namespace Platform {
class FileSystem;
}

namespace Core {

// The name itself when `isTaken` says it is free, else the base, a space and 2, 3, ...
// before the extension ("report 2.pdf"), the first that is free. Where a number would
// take the name past the length limit, the base is cut short to make room.
QString freeName(const QString &name, const std::function<bool(const QString &)> &isTaken);
// A path in `folder` where nothing exists yet, named as freeName does. Any thread.
QString uniquePath(Platform::FileSystem &fileSystem, const QString &name, const QString &folder);
// The name without its extension: what follows the last ".", unless that "." starts or
// ends the name (".profile" and "name." have none).
QString nameWithoutExtension(const QString &name);

} // namespace Core
