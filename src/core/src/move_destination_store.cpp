/*
 * Counts moves per destination folder in user defaults and ranks folders by those counts.
 * recordMove adds one under the folder's standardized path. topDestinations lists stored folders
 * by count, then the caller's additions, skipping exclusions, repeats and whatever isFolder
 * rejects, up to the limit.
 */
#include "core/move_destination_store.h"

#include "core/url_path.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace Core {

QVariantMap MoveDestinationStore::counts() const
{
    QVariantMap stored = m_defaults.dictionary(QString::fromLatin1(countsKey));
    // One value of another kind makes the whole dictionary unusable.
    for (const QVariant &value : stored)
        if (UserDefaults::kindOf(value) != UserDefaults::Kind::Integer)
            return {};
    return stored;
}

void MoveDestinationStore::recordMove(const QString &folder)
{
    QVariantMap current = counts();
    const QString path = UrlPath::standardized(folder);
    // A path not yet stored reads as 0, so its first move stores 1; when counts() dropped a
    // corrupt dictionary, this write replaces it with the single entry.
    current.insert(path, current.value(path).toLongLong() + 1);
    m_defaults.setValue(QString::fromLatin1(countsKey), current);
}

QStringList
MoveDestinationStore::topDestinations(const QStringList &adding, const QStringList &excluding,
                                      qsizetype limit,
                                      const std::function<bool(const QString &)> &isFolder) const
{
    QSet<QString> skipped;
    for (const QString &path : excluding)
        skipped.insert(UrlPath::standardized(path));

    const QVariantMap stored = counts();
    std::vector<std::pair<qint64, QString>> counted;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        counted.emplace_back(it.value().toLongLong(), it.key());
    // Higher count first, ties broken by path: {b:3, a:3, c:5} gives c, a, b.
    std::sort(counted.begin(), counted.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QStringList candidates;
    for (const auto &entry : counted)
        candidates.append(entry.second);
    for (const QString &path : adding)
        candidates.append(UrlPath::standardized(path));

    QStringList result;
    for (const QString &path : candidates) {
        // Only paths passing isFolder use up the limit; each path is marked seen before the check,
        // so a repeat is neither tested nor listed twice.
        if (result.size() >= limit)
            break;
        if (skipped.contains(path))
            continue;
        skipped.insert(path);
        if (isFolder(path))
            result.append(path);
    }
    return result;
}

} // namespace Core
