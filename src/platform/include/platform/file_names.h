#pragma once

#include <QString>

#include <functional>

namespace Platform::FileNames {

// The longest name a folder entry may have on Linux, in bytes (NAME_MAX).
inline constexpr qsizetype byteLimit = 255;

// A name's base and extension. The extension follows the last ".", unless that "."
// starts the name (".profile") or ends it ("name." has none, and dropping the dot would
// name a different item).
struct Parts
{
    QString base;
    QString extension;
};

Parts split(const QString &name);
// The base followed by "." and the extension, or the base alone without extension.
QString withExtension(const QString &base, const QString &extension);
// The name's size on the disk, in bytes.
qsizetype byteSize(const QString &name);

// The name that `decorate` makes from the base, followed by the extension ("report" to
// "report copy 2", then ".pdf"). When that passes `limit` bytes, the base is cut at a
// character boundary until it fits; an extension longer than any file type's is cut with
// the rest of the name. Names the program makes up itself (numbered free names, copy
// names, Trash entries) shorten this way, so a name at the length limit can still be
// copied, numbered and trashed.
QString decorated(const QString &name, const std::function<QString(const QString &)> &decorate,
                  qsizetype limit = byteLimit);

// The n-th candidate of a free-name search: for 1 the name itself, for 2, 3, ... the
// base, a space and the number before the extension ("report 2.pdf"), made to fit as
// `decorated` does.
QString numbered(const QString &name, qint64 n, qsizetype limit = byteLimit);

} // namespace Platform::FileNames
