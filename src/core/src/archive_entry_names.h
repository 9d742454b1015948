#pragma once

#include <QByteArray>

#include <optional>

namespace Core::Archives {

// The entry's name cleaned of "./" and doubled slashes, or none for an entry that is
// left out: one that would land outside the folder (absolute, or with ".."), the
// folder itself, and the resource forks and metadata of another platform's archiver.
std::optional<QByteArray> safeEntryName(const char *raw);

// A cleaned name with every part the disk cannot hold cut to fit. Linux file systems
// hold 255 bytes a name where other systems hold 255 characters, so a Japanese name
// written elsewhere can be three times too long. The cut part keeps its start and a
// short extension and gets a mark made from the whole part, so that two long names stay
// apart and a long folder name is cut the same way for everything in it.
struct FittedName
{
    QByteArray name;
    bool shortened = false;
};
FittedName fitToDisk(const QByteArray &name);

} // namespace Core::Archives
