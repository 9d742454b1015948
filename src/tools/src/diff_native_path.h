#pragma once

#include <QByteArray>
#include <QString>

namespace Tools {

// The bytes of a path for the system, and the text of a name from it: names in plain
// ASCII, by far the most, take a short way; every other name goes through the path
// codec, which keeps bytes that are not UTF-8.
QByteArray nativePath(const QString &path);
QString nameFromNative(const char *name);

} // namespace Tools
