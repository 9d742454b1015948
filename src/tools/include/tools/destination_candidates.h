#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {
class FileSystem;
}

namespace Tools {

class DestinationMounts;

// A folder below the destination root that a file may be filed in, with the words of
// its path that the file's text and title are matched against. A value; the sheet's
// model holds the list.
struct FolderCandidate
{
    QString relativePath; // below the root, "/" between components
    QStringList terms;    // at most one word per component, root first, as written

    bool operator==(const FolderCandidate &) const = default;

    // Generic folder words that are never terms, in lower case.
    static const QSet<QString> &excludedTerms();

    // Every folder from 1 to `maxDepth` levels below `root`, in pre-order and in the
    // order the folders are listed. Hidden folders, links and anything on the mounts
    // `mounts` tells to skip are neither taken nor entered; a folder that cannot be
    // read gives nothing. A root that does not exist gives an empty list.
    static QList<FolderCandidate> collect(const QString &root, int maxDepth,
                                          Platform::FileSystem &fileSystem,
                                          const DestinationMounts &mounts);
    // The words of a path: each component without its leading run of numbers and of
    // ". _-" and spaces, trimmed, of at least two characters and not a generic word.
    static QStringList pathTerms(const QStringList &pathComponents);
    // How strongly the terms occur in the text and the proposed name: each term found
    // weighs its length (at most 6) plus its depth, once more when the name holds it.
    static int score(const QStringList &terms, const QString &text, const QString &name);
    // The best-scoring candidate reaching `minimumScore`: on equal scores the deeper,
    // then the earlier one. None when none reaches it.
    static std::optional<FolderCandidate> best(const QList<FolderCandidate> &candidates,
                                               const QString &text, const QString &name,
                                               int minimumScore);
};

} // namespace Tools
