/*
 * Keeps a folder's entry names packed into one byte buffer, each followed by a zero byte, with a
 * span per name recording its start, length and type. readDirectoryEntries reads the folder first
 * and then hands each entry, in order, to the callback.
 */
#include "platform/file_system.h"

#include <cstring>

namespace Platform {

DirectoryNames::DirectoryNames(const QList<QByteArray> &names)
{
    for (const QByteArray &name : names)
        append(name);
}

void DirectoryNames::append(QByteArrayView name, EntryType type)
{
    // Most names are short: a folder's worth fits a buffer that rarely grows.
    if (m_bytes.isEmpty())
        m_bytes.reserve(16 * 1024);
    const qsizetype at = m_bytes.size();
    m_spans.push_back({at, quint32(name.size()), type});
    // Spans hold offsets rather than pointers, so a reallocation here leaves earlier spans valid.
    // For example, appending "ab" at size 5 records a span at 5 of length 2 and grows the buffer
    // to 8, with the zero byte at 7.
    m_bytes.resize(at + name.size() + 1);
    char *to = m_bytes.data() + at;
    std::memcpy(to, name.data(), size_t(name.size()));
    to[name.size()] = '\0';
}

QList<QByteArray> DirectoryNames::toList() const
{
    QList<QByteArray> names;
    names.reserve(size());
    for (const Span &span : m_spans)
        names.append(QByteArray(m_bytes.constData() + span.start, qsizetype(span.length)));
    return names;
}

Result<void> FileSystem::readDirectoryEntries(const Directory &folder, const TakeEntry &take)
{
    Result<DirectoryNames> names = readDirectory(folder);
    // A failed read returns before any entry reaches take.
    if (!names)
        return Unexpected{names.error()};
    for (qsizetype i = 0; i < names->size(); ++i)
        take(names->shared(i), names->type(i));
    return {};
}

} // namespace Platform
