#pragma once

#include <QByteArray>
#include <QHash>

#include <utility>

namespace Core::Archives {

// The names an expansion wrote, and every folder above each, as a tree of their parts:
// a name is looked up part by part, each part once, so a member hundreds of thousands
// of folders deep is judged in time proportional to its name, not to its name's length
// times its depth. Folders above a written name are written too.
class WrittenNames
{
public:
    enum class Kind : quint8
    {
        Missing,
        Folder,
        File,
    };

    // What writing `name` meets on its way: the folders above it that are not there yet,
    // whether one of the names above it is a file, and what the name itself is.
    struct Way
    {
        qint64 newFoldersAbove = 0;
        bool belowAFile = false;
        Kind kind = Kind::Missing;
    };

    Way way(const QByteArray &name) const;
    Kind kind(const QByteArray &name) const { return way(name).kind; }
    bool contains(const QByteArray &name) const { return kind(name) != Kind::Missing; }
    // Records `name` as written, with every folder above it.
    void remember(const QByteArray &name, bool folder);

private:
    struct Node
    {
        quint32 id;
        bool folder;
    };
    // A part of a name, by the node of the folder it lies in (0 for the new folder).
    using Key = std::pair<quint32, QByteArray>;

    QHash<Key, Node> m_nodes;
};

} // namespace Core::Archives
