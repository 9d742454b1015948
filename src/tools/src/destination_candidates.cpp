/*
 * Lists the folders below a root as candidate destinations and picks the one whose path terms best
 * match a text and a name. collect opens the root, asks DestinationMounts which devices to skip
 * given the root's own device, and lets Walk descend up to maxDepth levels. Walk records each
 * visible folder with its slash-joined relative path and the terms pathTerms draws from its
 * components. best scores every candidate against the case-folded, composed text and name. It
 * keeps the highest score that reaches the minimum.
 */
#include "tools/destination_candidates.h"

#include "tools/destination_mounts.h"

#include "rename_unicode.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <algorithm>

namespace Tools {
namespace {

using RenameUnicode::characters;

// Terms with fewer characters than this, counted by RenameUnicode::characters, are dropped.
constexpr qsizetype shortestTerm = 2;
// A term's length adds at most this much to its weight, so a 10-character term weighs the same as
// a 6-character one.
constexpr qsizetype lengthWeightCap = 6;

bool isLeadingNoise(QStringView character)
{
    static constexpr QStringView separators = u"._- ";
    return RenameUnicode::isNumber(character) ||
           (character.size() == 1 && separators.contains(character[0]));
}

// Strips leading digits and separators, then surrounding blanks: "01_ Invoices" gives "Invoices".
// Returns none when fewer than two characters remain or the lowercased term is excluded.
std::optional<QString> termOf(const QString &component)
{
    const QList<QStringView> parts = characters(component);
    qsizetype first = 0;
    while (first < parts.size() && isLeadingNoise(parts[first]))
        ++first;
    qsizetype last = parts.size();
    while (first < last && RenameUnicode::isBlank(parts[first]))
        ++first;
    while (last > first && RenameUnicode::isBlank(parts[last - 1]))
        --last;
    if (last - first < shortestTerm)
        return std::nullopt;
    // The bounds come from the views' positions inside component, so the term is the original text
    // between first and last, combining marks included.
    const qsizetype start = parts[first].data() - component.constData();
    const qsizetype end = parts[last - 1].data() + parts[last - 1].size() - component.constData();
    QString term = component.mid(start, end - start);
    if (FolderCandidate::excludedTerms().contains(term.toLower()))
        return std::nullopt;
    return term;
}

// Counts components, so "a/b" has depth 2; best uses this to break score ties.
qsizetype depthOf(const QString &relativePath)
{
    return relativePath.count(QLatin1Char('/')) + 1;
}

// Matching ignores case and takes composed and decomposed forms for one.
QString folded(const QString &text)
{
    return RenameUnicode::composed(text.toLower());
}

int scoreFolded(const QStringList &terms, const QString &text, const QString &name)
{
    int total = 0;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QString term = folded(terms[i]);
        // Weight is the capped length plus the term's index, so later components weigh more. For
        // ["Work", "Tax2024"] the weights are 4+0=4 and 6+1=7. A term found in the name counts
        // twice, a term found only in the text once.
        const int weight = int(std::min(characters(terms[i]).size(), lengthWeightCap) + i);
        const bool inName = name.contains(term);
        if (inName || text.contains(term))
            total += weight;
        if (inName)
            total += weight;
    }
    return total;
}

// One step of the walk below an open folder.
struct Walk
{
    Platform::FileSystem &fileSystem;
    QSet<dev_t> skipped;
    int maxDepth;
    QList<FolderCandidate> &found;

    // Records each non-hidden folder entry, not following links and skipping devices in skipped,
    // then descends while depth is below maxDepth. An unreadable folder or entry is passed over
    // silently.
    void collect(const Platform::Directory &folder, int depth, const QStringList &components)
    {
        if (depth > maxDepth)
            return;
        const Platform::Result<Platform::DirectoryNames> names = fileSystem.readDirectory(folder);
        if (!names)
            return;
        for (const QByteArray &name : *names) {
            if (name.startsWith('.'))
                continue;
            // Links are never folders here: the walk does not follow them.
            const Platform::Result<Platform::EntryStatus> status =
                fileSystem.statusAt(folder, name, Platform::Links::DontFollow);
            if (!status || !status->isDirectory() || skipped.contains(status->device))
                continue;
            const QStringList path = components + QStringList{Platform::PathCodec::decode(name)};
            found.append(
                FolderCandidate{path.join(QLatin1Char('/')), FolderCandidate::pathTerms(path)});
            if (depth == maxDepth)
                continue;
            if (const Platform::Result<Platform::Directory> child =
                    fileSystem.openDirectoryAt(folder, name))
                collect(*child, depth + 1, path);
        }
    }
};

} // namespace

const QSet<QString> &FolderCandidate::excludedTerms()
{
    static const QSet<QString> terms = {
        QStringLiteral(u"資料"),     QStringLiteral(u"書類"),        QStringLiteral(u"データ"),
        QStringLiteral(u"その他"),   QStringLiteral(u"保存"),        QStringLiteral(u"アーカイブ"),
        QStringLiteral(u"old"),      QStringLiteral(u"tmp"),         QStringLiteral(u"temp"),
        QStringLiteral(u"ファイル"), QStringLiteral(u"フォルダ"),    QStringLiteral(u"共有"),
        QStringLiteral(u"作業"),     QStringLiteral(u"新規フォルダ")};
    return terms;
}

QList<FolderCandidate> FolderCandidate::collect(const QString &root, int maxDepth,
                                                Platform::FileSystem &fileSystem,
                                                const DestinationMounts &mounts)
{
    QList<FolderCandidate> found;
    const Platform::Result<Platform::Directory> folder = fileSystem.openDirectory(root);
    if (!folder)
        return found;
    // The root's own status, read with an empty name and links followed, gives the device that
    // skippedDevices keeps reachable.
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.statusAt(*folder, {}, Platform::Links::Follow);
    if (!status)
        return found;
    Walk walk{fileSystem, mounts.skippedDevices(status->device), maxDepth, found};
    walk.collect(*folder, 1, {});
    return found;
}

QStringList FolderCandidate::pathTerms(const QStringList &pathComponents)
{
    QStringList terms;
    for (const QString &component : pathComponents)
        if (std::optional<QString> term = termOf(component))
            terms.append(std::move(*term));
    return terms;
}

int FolderCandidate::score(const QStringList &terms, const QString &text, const QString &name)
{
    return scoreFolded(terms, folded(text), folded(name));
}

std::optional<FolderCandidate> FolderCandidate::best(const QList<FolderCandidate> &candidates,
                                                     const QString &text, const QString &name,
                                                     int minimumScore)
{
    const QString foldedText = folded(text);
    const QString foldedName = folded(name);
    const FolderCandidate *chosen = nullptr;
    int chosenScore = 0;
    for (const FolderCandidate &candidate : candidates) {
        const int candidateScore = scoreFolded(candidate.terms, foldedText, foldedName);
        if (candidateScore < minimumScore)
            continue;
        // A higher score wins. On equal scores the deeper path wins, and among equal depths the
        // earlier candidate stays.
        if (!chosen || candidateScore > chosenScore ||
            (candidateScore == chosenScore &&
             depthOf(candidate.relativePath) > depthOf(chosen->relativePath))) {
            chosen = &candidate;
            chosenScore = candidateScore;
        }
    }
    // Returns a copy, since chosen points into candidates.
    return chosen ? std::optional(*chosen) : std::nullopt;
}

} // namespace Tools
