/*
 * Turns raw archive entry names into paths safe to extract. safeEntryName drops empty and "."
 * parts and classifies the entry as inside, outside, metadata or the folder itself. fitToDisk then
 * shortens, one at a time, the parts of a cleaned name that are longer than NAME_MAX bytes.
 */
#include "archive_entry_names.h"

#include <QByteArrayList>
#include <QCryptographicHash>

#include <climits>

namespace Core::Archives {

namespace {

// The longest name of a folder entry on the file systems of Linux.
constexpr qsizetype longestPart = NAME_MAX;
// An extension longer than this is no extension worth keeping whole.
constexpr qsizetype longestKeptExtension = 16;

bool isUtf8Continuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// Keeps the start of the part, adds '~' and the first 8 hex digits of its SHA-256, then the
// extension if the last dot is not the first byte and the extension is at most 16 bytes. Example:
// a 300-byte part ending ".pdf" keeps 255−9−4 = 242 bytes, backed off to a character boundary.
QByteArray shortened(const QByteArray &part)
{
    const QByteArray mark =
        '~' + QCryptographicHash::hash(part, QCryptographicHash::Sha256).toHex().left(8);
    const qsizetype dot = part.lastIndexOf('.');
    const QByteArray extension =
        dot > 0 && part.size() - dot <= longestKeptExtension ? part.mid(dot) : QByteArray();
    qsizetype cut = longestPart - mark.size() - extension.size();
    // A character of several bytes is never cut in two.
    while (cut > 0 && isUtf8Continuation(part[cut]))
        --cut;
    return part.left(cut) + mark + extension;
}

} // namespace

EntryName safeEntryName(const char *raw)
{
    // Null means the folder itself; a leading slash makes the name absolute, so it lands outside.
    if (!raw || raw[0] == '/')
        return {raw ? EntryPlace::Outside : EntryPlace::Itself, {}};
    QByteArray clean;
    bool metadata = false;
    for (const QByteArray &part : QByteArray(raw).split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return {EntryPlace::Outside, {}};
        // A "._" part at any depth, or a top-level __MACOSX, marks the whole entry as metadata.
        metadata = metadata || part.startsWith("._") || (clean.isEmpty() && part == "__MACOSX");
        if (!clean.isEmpty())
            clean += '/';
        clean += part;
    }
    if (clean.isEmpty())
        return {EntryPlace::Itself, {}};
    return {metadata ? EntryPlace::Metadata : EntryPlace::Inside, clean};
}

FittedName fitToDisk(const QByteArray &name)
{
    FittedName fitted;
    QByteArrayList parts = name.split('/');
    for (QByteArray &part : parts) {
        if (part.size() > longestPart) {
            part = shortened(part);
            fitted.shortened = true;
        }
    }
    // A name with no cut part is returned as given, without being joined again.
    fitted.name = fitted.shortened ? parts.join('/') : name;
    return fitted;
}

} // namespace Core::Archives
