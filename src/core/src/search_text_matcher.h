#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Core {

// Tells whether a name or a file's text contains the search text, both folded with
// foldForSearch. Folding with ICU is slow next to a walk, so the common cases take a
// short cut: when both sides are ASCII the comparison is a plain search ignoring
// letter case, and an ASCII name can never hold a text that folds to something
// else. Immutable and safe to share between threads.
// A thread's scratch buffer is given back once it has grown past a megabyte, so a walk
// over a few large files does not keep their size for the thread's life.
inline void releaseIfLarge(QByteArray &scratch)
{
    constexpr qsizetype keptSize = 1024 * 1024;
    if (scratch.capacity() > keptSize)
        scratch = QByteArray();
}

class SearchTextMatcher
{
public:
    explicit SearchTextMatcher(const QString &text);

    bool isEmpty() const { return m_folded.isEmpty(); }
    // A name as its bytes are on disk.
    bool matchesName(QByteArrayView name) const;
    // A file's whole contents; a file with a NUL byte is no text and never matches.
    bool matchesContents(QByteArrayView contents) const;

private:
    bool matchesBytes(QByteArrayView bytes, bool isText) const;

    QString m_folded;
    QByteArray m_ascii; // the folded text when it is ASCII, else empty
};

} // namespace Core
