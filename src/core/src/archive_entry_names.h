#pragma once

#include <QByteArray>

namespace Core::Archives {

// What becomes of an entry's name.
enum class EntryPlace : quint8
{
    Inside,   // written below the folder under the cleaned name
    Outside,  // absolute, or with "..": it would land outside the folder
    Metadata, // the resource forks and metadata of another platform's archiver
    Itself,   // the folder itself ("", ".", "./")
};

struct EntryName
{
    EntryPlace place = EntryPlace::Itself;
    QByteArray name; // cleaned of "./" and doubled slashes, when Inside
};

// Where the entry named `raw` goes.
EntryName safeEntryName(const char *raw);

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
