#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace Platform::PathCodec {

// File names on Linux are bytes, and not every byte string is UTF-8. Paths travel
// through the program as text; this codec makes that text a faithful stand-in for the
// bytes. Valid UTF-8 decodes as usual; every byte that is not part of valid UTF-8 is
// kept as the lone surrogate U+DC80..U+DCFF and is written back as that same byte.
// Every system call on a user's path encodes with it, so an item listed from the disk
// is always the item an operation reaches. Qt's own file classes decode such bytes
// lossily and must not be given such paths.

QString decode(QByteArrayView bytes);
// The exact bytes `decode` was given. A real U+FFFD is UTF-8 EF BF BD as always.
QByteArray encode(const QString &path);

// Whether the text stands for bytes that are not valid UTF-8 (so it cannot be typed
// or handed on as text without changing it).
bool hasUndecodableBytes(const QString &path);
// The text for people: each undecodable byte shows as U+FFFD.
QString displayText(const QString &path);

// The program's arguments as `decode` gives them, so a file name given on the command
// line reaches the same file.
QStringList decodeArguments(int argc, const char *const *argv);

// A file URL whose path is the percent-encoded bytes, and the path of such a URL
// (empty for a URL that is not a local file).
QUrl fileUrl(const QString &path);
QString pathOfUrl(const QUrl &url);

} // namespace Platform::PathCodec
