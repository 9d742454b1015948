#pragma once

#include <QByteArray>
#include <QString>

namespace Tools {

// The text of a name in the system's bytes: names in plain ASCII, by far the most, take a
// short way; every other name goes through the path codec, which keeps bytes that are
// not UTF-8.
QString nameFromNative(const char *name);

} // namespace Tools
