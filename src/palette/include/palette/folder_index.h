#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace Palette {

// The names of every folder below one root, kept compactly in memory so that the
// palette finds a folder by name while the user types: each folder is its parent's
// number and its name, with the folded name beside it when folding changed it. Built
// once on a worker thread and never changed afterwards, so any thread may search it.
class FolderIndex
{
public:
    // The walk that fills an index: Platform::walkFolders, or a test's own.
    using Walk = std::function<bool(const QString &root, std::stop_token,
                                    const std::function<void(quint32, QStringView)> &visit)>;

    explicit FolderIndex(QString root);

    // Walks `root` into a new index; none when `stop` ended the walk.
    static std::shared_ptr<const FolderIndex> build(const QString &root, const Walk &walk,
                                                    std::stop_token stop);

    // Adds the next folder (numbered from 1) below an earlier one (0 is the root).
    void add(quint32 parent, QStringView name);
    // Gives back the room kept for further folders.
    void squeeze();

    const QString &root() const { return m_root; }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    QString path(quint32 number) const;
    // Bytes held, for the benchmark's figure per folder.
    qsizetype memoryUsage() const;

    // The folders whose name holds the text, compared folded on both sides (letter
    // case, accents, kana script and width do not count; "*" and "?" are plain
    // characters): at most `limit`, by name and then by path.
    QStringList search(const QString &text, int limit) const;

    // What names and the typed text are compared as: foldForSearch's folding with the
    // accents of Latin, Greek and Cyrillic letters taken off. Kana voicing marks stay,
    // so "カ" never finds "ガ".
    static QString fold(QStringView text);

private:
    struct Entry
    {
        quint32 parent;
        quint32 name;   // offset in m_text
        quint32 folded; // offset in m_text; the name's own when folding changed nothing
        quint16 nameLength;
        quint16 foldedLength;
    };

    QStringView nameOf(const Entry &entry) const;
    QStringView foldedOf(const Entry &entry) const;

    QString m_root;
    std::vector<Entry> m_entries;
    std::vector<char16_t> m_text;
};

} // namespace Palette
