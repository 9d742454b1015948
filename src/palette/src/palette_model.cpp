/*
 * Keeps the palette's list in step with the query and the mode. Each change rescans the static
 * titles, which are folded once up front, merges the folder results that arrived for the current
 * query, ranks by usage count and appends the fallback entry. Folder searches start from a
 * single-shot timer once the query has stopped changing, and each answer carries the query
 * generation it was asked for, so an answer for an older query is dropped. In move mode the same
 * sources are reduced to folder entries whose action performs the move. results is rebuilt on
 * every change, and the selection is kept inside it.
 */
#include "palette/palette_model.h"

#include "core/localized_text.h"
#include "core/quick_search_folding.h"
#include "core/url_path.h"
#include "palette/palette_usage_store.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <utility>

namespace Palette {
namespace {

bool isBlank(QChar c)
{
    // Separator_Space covers the ordinary and the ideographic space; line breaks belong to other
    // categories and are kept.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString folded(const QString &text)
{
    return Core::quickFoldForSearch(text);
}

// Callers pass only candidates that have a folderURL, which is dereferenced here.
PaletteCommand moveHereEntry(const PaletteCommand &candidate, const QString &path,
                             const QPointer<PaletteModel> &model)
{
    PaletteCommand entry;
    entry.id = QStringLiteral("moveTo.") + path;
    entry.title = candidate.title;
    entry.subtitle = path;
    entry.symbol = QStringLiteral("folder");
    entry.primaryLabel =
        Core::localizedText(QStringLiteral("ここへ移動"), QStringLiteral("Move Here"));
    // The QPointer makes an entry run after its model is gone do nothing.
    entry.action = [model, folder = *candidate.folderURL] {
        if (model)
            model->performMove(folder);
    };
    return entry;
}

} // namespace

PaletteModel::PaletteModel(PaletteCommands staticCommands, FolderProvider folderProvider,
                           FallbackProvider fallbackProvider, PaletteUsageStore &usage,
                           QObject *parent)
    : QObject(parent), m_staticCommands(std::move(staticCommands)),
      m_folderProvider(std::move(folderProvider)), m_fallbackProvider(std::move(fallbackProvider)),
      m_usage(usage)
{
    // The list stays the same while the palette is open: each title is folded once.
    m_foldedTitles.reserve(m_staticCommands.size());
    for (const PaletteCommand &command : m_staticCommands)
        m_foldedTitles.append(folded(command.title));
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(defaultSearchDelay);
    connect(&m_searchTimer, &QTimer::timeout, this, &PaletteModel::startFolderSearch);
    // Builds the first list so results holds the static entries before any query is typed.
    refreshResults();
}

PaletteModel::~PaletteModel() = default;

QString PaletteModel::trimmed(const QString &query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isBlank(query.at(begin)))
        ++begin;
    while (end > begin && isBlank(query.at(end - 1)))
        --end;
    return query.mid(begin, end - begin);
}

void PaletteModel::setQuery(const QString &query)
{
    // Only identical text is skipped: adding a trailing space counts as a change and restarts the
    // search, though the trimmed text is the same.
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    queryDidChange();
}

void PaletteModel::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    Q_EMIT selectedChanged();
}

void PaletteModel::setSelectedQuietly(int index)
{
    m_selected = index;
}

std::optional<PaletteCommand> PaletteModel::selectedCommand() const
{
    if (m_selected < 0 || m_selected >= m_results.size())
        return std::nullopt;
    return m_results.at(m_selected);
}

void PaletteModel::queryDidChange()
{
    // The generation moves on first, so an answer already in flight is ignored when it lands.
    ++m_queryGeneration;
    m_searchTimer.stop();
    m_dynamicCommands.clear();
    // The selection is reset without a signal and announced after the rebuild, so listeners see
    // one selectedChanged that refers to the new list.
    setSelectedQuietly(0);
    refreshResults();
    Q_EMIT selectedChanged();
    // An empty query schedules nothing; starting the timer again restarts the full delay.
    if (m_folderProvider && !trimmed(m_query).isEmpty())
        m_searchTimer.start();
}

void PaletteModel::startFolderSearch()
{
    const QString text = trimmed(m_query);
    if (text.isEmpty() || !m_folderProvider)
        return;
    QPointer<PaletteModel> self(this);
    // The generation is captured when the search is asked for and compared when it answers; self
    // covers a model destroyed in between.
    m_folderProvider(text, [self, generation = m_queryGeneration](const PaletteCommands &found) {
        if (!self || self->m_queryGeneration != generation)
            return;
        self->m_dynamicCommands = found;
        self->refreshResults();
    });
}

// The list is made once per change and kept: the view reads it many times per update.
// A selection the shorter list no longer reaches moves to its last entry.
void PaletteModel::refreshResults()
{
    m_results = isMoving() ? moveList() : commandList();
    Q_EMIT resultsChanged();
    // An empty list keeps the selection at 0, where selectedCommand returns nothing.
    const int last = std::max(0, int(m_results.size()) - 1);
    if (m_selected > last) {
        m_selected = last;
        Q_EMIT selectedChanged();
    }
}

bool PaletteModel::matches(qsizetype staticIndex, const QString &foldedQuery) const
{
    return m_foldedTitles.at(staticIndex).contains(foldedQuery);
}

PaletteCommands PaletteModel::commandList() const
{
    const QString text = trimmed(m_query);
    // With no query the whole list shows unranked, in its fixed order.
    if (text.isEmpty())
        return m_staticCommands;
    const QString foldedQuery = folded(text);
    PaletteCommands combined;
    QSet<QString> matchedIds;
    for (qsizetype i = 0; i < m_staticCommands.size(); ++i) {
        if (matches(i, foldedQuery)) {
            combined.append(m_staticCommands.at(i));
            matchedIds.insert(m_staticCommands.at(i).id);
        }
    }
    // Folder results come as found: the searcher decided that they match.
    for (const PaletteCommand &command : m_dynamicCommands) {
        // A found folder whose id already matched a static entry is left out.
        if (!matchedIds.contains(command.id))
            combined.append(command);
    }
    std::vector<qint64> counts;
    counts.reserve(combined.size());
    for (const PaletteCommand &command : combined)
        counts.push_back(m_usage.count(command.id));
    std::vector<qsizetype> order(combined.size());
    std::iota(order.begin(), order.end(), 0);
    // Higher counts come first and equal counts keep their list order; counts [0, 3, 0, 3] give
    // the order 1, 3, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return counts[a] > counts[b]; });
    PaletteCommands ranked;
    ranked.reserve(combined.size() + 1);
    for (qsizetype index : order)
        ranked.append(combined.at(index));
    // Appended after ranking, so the fallback entry is always last.
    if (m_fallbackProvider) {
        if (std::optional<PaletteCommand> fallback = m_fallbackProvider(text))
            ranked.append(std::move(*fallback));
    }
    return ranked;
}

PaletteCommands PaletteModel::moveList() const
{
    const QString text = trimmed(m_query);
    const QString foldedQuery = folded(text);
    // The const_cast only lets this const function build the QPointer the entries capture.
    const QPointer<PaletteModel> self(const_cast<PaletteModel *>(this));
    PaletteCommands destinations;
    QSet<QString> seen;
    const auto consider = [&](const PaletteCommand &candidate, const QString &foldedTitle) {
        // Entries without a folder URL are never destinations; an empty query accepts every
        // folder.
        if (!candidate.folderURL || (!text.isEmpty() && !foldedTitle.contains(foldedQuery)))
            return;
        const QString path = Core::UrlPath::fromUrl(*candidate.folderURL);
        // Deduplicated by path, so a folder listed as registered, pinned and found appears once,
        // as its first occurrence.
        if (path.isEmpty() || seen.contains(path))
            return;
        seen.insert(path);
        destinations.append(moveHereEntry(candidate, path, self));
    };
    for (qsizetype i = 0; i < m_staticCommands.size(); ++i)
        consider(m_staticCommands.at(i), m_foldedTitles.at(i));
    for (const PaletteCommand &command : m_dynamicCommands)
        consider(command, text.isEmpty() ? QString() : folded(command.title));
    return destinations;
}

void PaletteModel::moveSelection(int step)
{
    const int n = int(m_results.size());
    if (n == 0)
        return;
    // The outer modulo makes a negative step wrap: with 5 rows, selection 0 and step -1, (-1 % 5 +
    // 5) % 5 is 4.
    setSelected(((m_selected + step) % n + n) % n);
}

void PaletteModel::executeSelected()
{
    const std::optional<PaletteCommand> entry = selectedCommand();
    // Return with nothing selected just closes.
    if (!entry) {
        onClose();
        return;
    }
    m_usage.record(entry->id);
    if (entry->keepsPaletteOpen) {
        if (entry->action)
            entry->action();
        // With no files selected the palette stays open in its command list, rebuilt for the new
        // count.
        const QList<QUrl> files = onBeginMove ? onBeginMove() : QList<QUrl>{};
        if (files.isEmpty())
            refreshResults(); // the new count may reorder the list
        else
            beginMove(files);
        return;
    }
    // A Move Here action calls performMove, which closes again; this is how onClose comes to run
    // twice for one entry.
    onClose();
    if (entry->action)
        entry->action();
}

void PaletteModel::executeSelectedSecondary()
{
    const std::optional<PaletteCommand> entry = selectedCommand();
    if (!entry) {
        onClose();
        return;
    }
    // Without a secondary action Ctrl+Return acts as Return, which records the use itself.
    if (!entry->secondaryAction) {
        executeSelected();
        return;
    }
    m_usage.record(entry->id);
    onClose();
    entry->secondaryAction();
}

void PaletteModel::beginMove(const QList<QUrl> &files)
{
    if (files.isEmpty())
        return;
    // The query is cleared directly rather than through setQuery, so no folder search is scheduled
    // and any answer in flight is dropped.
    ++m_queryGeneration;
    m_searchTimer.stop();
    m_movingFiles = files;
    m_query.clear();
    m_dynamicCommands.clear();
    setSelectedQuietly(0);
    Q_EMIT queryChanged();
    Q_EMIT movingFilesChanged();
    refreshResults();
    Q_EMIT selectedChanged();
}

void PaletteModel::reset()
{
    m_movingFiles.clear();
    Q_EMIT movingFilesChanged();
    // queryChanged is emitted only when there was text to clear, but the list is always rebuilt
    // and the selection reset.
    if (!m_query.isEmpty()) {
        m_query.clear();
        Q_EMIT queryChanged();
    }
    queryDidChange();
}

void PaletteModel::performMove(const QUrl &folder)
{
    // The moving files are taken out before closing, so the model leaves move mode whatever
    // closing does.
    const QList<QUrl> files = std::exchange(m_movingFiles, {});
    Q_EMIT movingFilesChanged();
    // Closing may end the palette and this model with it.
    const auto move = onMove;
    onClose();
    // Uses only locals, so the move runs even after closing has destroyed the model.
    if (move)
        move(files, folder);
}

} // namespace Palette
