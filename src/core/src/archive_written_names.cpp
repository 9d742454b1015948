#include "archive_written_names.h"

namespace Core::Archives {

namespace {

// Hands each part of `name` ("a/b/c": "a", "b", "c") to `take` without copying it,
// until `take` answers false; true when every part was taken.
template <typename Take> bool forEachPart(const QByteArray &name, Take take)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = name.indexOf('/', start);
        const qsizetype end = slash < 0 ? name.size() : slash;
        const bool last = slash < 0;
        if (!take(QByteArray::fromRawData(name.constData() + start, end - start), last))
            return false;
        if (last)
            return true;
        start = slash + 1;
    }
}

} // namespace

WrittenNames::Way WrittenNames::way(const QByteArray &name) const
{
    Way way;
    quint32 folder = 0;
    qint64 depth = 0;
    forEachPart(name, [&](const QByteArray &part, bool last) {
        const auto found = m_nodes.constFind(Key(folder, part));
        if (found == m_nodes.cend()) {
            // Below a name that is missing, every name is missing too.
            if (!last)
                way.newFoldersAbove = name.count('/') - depth;
            return false;
        }
        ++depth;
        if (last) {
            way.kind = found->folder ? Kind::Folder : Kind::File;
            return true;
        }
        way.belowAFile = way.belowAFile || !found->folder;
        folder = found->id;
        return true;
    });
    return way;
}

void WrittenNames::remember(const QByteArray &name, bool folder)
{
    quint32 parent = 0;
    forEachPart(name, [&](const QByteArray &part, bool last) {
        const Key key(parent, QByteArray(part.constData(), part.size()));
        auto found = m_nodes.find(key);
        if (found == m_nodes.end())
            found = m_nodes.insert(key, Node{quint32(m_nodes.size() + 1), true});
        if (last)
            found->folder = folder;
        parent = found->id;
        return true;
    });
}

} // namespace Core::Archives
