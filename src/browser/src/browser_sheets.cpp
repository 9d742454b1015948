/*
 * Tracks which browser sheets are open and the data each shows (an info item, a diff pair, batch
 * or content rename targets, or a commit) along with a pending immediate delete, a Git discard
 * target and an inline rename item. Each setter stores its data, then present emits
 * presentationChanged; a presentation with no presenter is dismissed at once. Dismissal clears the
 * field and emits again, so listeners read isPresenting after each signal. The delete and discard
 * confirmations clear their pending state before emitting or acting, so the confirmation closes
 * before the work begins.
 */
#include "browser/browser_sheets.h"

#include "browser/git_status_model.h"
#include "browser/item_menu.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"

namespace Browser {

BrowserSheets::BrowserSheets(BrowserPresenters presenters, GitStatusModel &git, QObject *parent)
    : QObject(parent), m_presenters(std::move(presenters)), m_git(git)
{
}

bool BrowserSheets::isPresenting(Presentation presentation) const
{
    // A presentation is open exactly when its field holds a value; Commit carries no data, only a
    // flag.
    switch (presentation) {
    case Presentation::Information:
        return m_infoItem.has_value();
    case Presentation::Comparison:
        return m_diffPair.has_value();
    case Presentation::BatchRename:
        return m_batchRenameItems.has_value();
    case Presentation::ContentRename:
        return m_contentRenameTargets.has_value();
    case Presentation::Commit:
        return m_isCommitting;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

void BrowserSheets::setInfoItem(const Core::FileItem &item)
{
    m_infoItem = item;
    present(Presentation::Information);
}

void BrowserSheets::setDiffPair(const DiffPair &pair)
{
    m_diffPair = pair;
    present(Presentation::Comparison);
}

void BrowserSheets::setBatchRenameItems(const QList<Core::FileItem> &items)
{
    m_batchRenameItems = items;
    present(Presentation::BatchRename);
}

void BrowserSheets::setContentRenameTargets(const QStringList &paths)
{
    m_contentRenameTargets = paths;
    present(Presentation::ContentRename);
}

void BrowserSheets::setCommitting()
{
    m_isCommitting = true;
    present(Presentation::Commit);
}

// A presentation whose sheet no part provides would leave its field set with nothing
// on screen, so the field is cleared again at once.
void BrowserSheets::present(Presentation presentation)
{
    // The signal fires before the presenter check, so listeners see the presentation open and
    // then, if unprovided, closed again by dismiss.
    Q_EMIT presentationChanged(presentation);
    if (!m_presenters.contains(presentation))
        dismiss(presentation);
}

void BrowserSheets::dismiss(Presentation presentation)
{
    // Dismissing a presentation that is not open emits nothing, so a second dismiss is harmless.
    if (!isPresenting(presentation))
        return;
    switch (presentation) {
    case Presentation::Information:
        m_infoItem.reset();
        break;
    case Presentation::Comparison:
        m_diffPair.reset();
        break;
    case Presentation::BatchRename:
        m_batchRenameItems.reset();
        break;
    case Presentation::ContentRename:
        m_contentRenameTargets.reset();
        break;
    case Presentation::Commit:
        m_isCommitting = false;
        break;
    }
    Q_EMIT presentationChanged(presentation);
    // Only content rename reports its end separately, after presentationChanged.
    if (presentation == Presentation::ContentRename)
        Q_EMIT contentRenameFinished();
}

void BrowserSheets::askToDelete(const QList<Core::FileItem> &items)
{
    // A new request replaces any pending one.
    m_pendingDelete = items;
    Q_EMIT pendingDeleteChanged();
}

QString BrowserSheets::deleteConfirmationTitle() const
{
    // With nothing pending the count is 0 and the plural form is used.
    const qsizetype count = m_pendingDelete ? m_pendingDelete->size() : 0;
    // Example: one item named a.txt gives a title naming a.txt; three items give "Delete 3 items
    // immediately?".
    if (count == 1)
        return Core::localizedText(QStringLiteral("「{0}」を完全に削除しますか？"),
                                   QStringLiteral("Delete “{0}” immediately?"),
                                   Core::isolatedText(m_pendingDelete->first().name()));
    return Core::localizedCount(QStringLiteral("{0}個の項目を完全に削除しますか？"),
                                QStringLiteral("Delete {0} item immediately?"),
                                QStringLiteral("Delete {0} items immediately?"), count);
}

QString BrowserSheets::deleteConfirmationMessage() const
{
    if (m_pendingDelete && m_pendingDelete->size() == 1)
        return Core::localizedText(
            QStringLiteral("この操作は取り消せません。項目はゴミ箱に入らず、完全に削除されます。"),
            QStringLiteral(
                "This cannot be undone. The item will be deleted immediately without going to "
                "the Trash."));
    return Core::localizedText(
        QStringLiteral("この操作は取り消せません。項目はゴミ箱に入らず、完全に削除されます。"),
        QStringLiteral("This cannot be undone. The items will be deleted immediately without "
                       "going to the Trash."));
}

void BrowserSheets::deleteImmediately()
{
    // Paths are taken before cancelDelete resets the list; with nothing pending, deleteConfirmed
    // still fires with an empty list.
    const QStringList paths = m_pendingDelete ? itemPaths(*m_pendingDelete) : QStringList();
    cancelDelete();
    Q_EMIT deleteConfirmed(paths);
}

void BrowserSheets::cancelDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    Q_EMIT pendingDeleteChanged();
}

void BrowserSheets::setGitDiscardTarget(const std::optional<Core::FileItem> &item)
{
    // An equal target emits nothing, including clearing an already empty one.
    if (item == m_gitDiscardTarget)
        return;
    m_gitDiscardTarget = item;
    Q_EMIT gitDiscardTargetChanged();
}

QString BrowserSheets::discardConfirmationTitle() const
{
    if (!m_gitDiscardTarget)
        return {};
    return Core::localizedText(QStringLiteral("“{0}” の変更を破棄しますか？"),
                               QStringLiteral("Discard changes to “{0}”?"),
                               Core::isolatedText(m_gitDiscardTarget->name()));
}

// The confirmation closes at once; Git finishes in the background and a failure shows
// in the Git alert.
void BrowserSheets::discardGitChanges()
{
    // Copied before clearing, since setGitDiscardTarget resets the field the path is read from.
    const std::optional<Core::FileItem> target = m_gitDiscardTarget;
    setGitDiscardTarget(std::nullopt);
    if (target)
        m_git.discardChanges(target->path());
}

bool BrowserSheets::isRenaming(const Core::FileItem &item) const
{
    // Items match by id rather than by whole value.
    return m_renameItem && m_renameItem->id() == item.id();
}

void BrowserSheets::startInlineRename(const Core::FileItem &item)
{
    m_renameItem = item;
    Q_EMIT renameItemChanged();
}

void BrowserSheets::commitInlineRename(const Core::FileItem &item, const QString &newName)
{
    // The field is closed before renameCommitted, which carries the item passed here, not the
    // stored one, and is emitted even when no rename was open.
    m_renameItem.reset();
    Q_EMIT renameItemChanged();
    Q_EMIT renameFieldClosed();
    Q_EMIT renameCommitted(item, newName);
}

void BrowserSheets::cancelInlineRename()
{
    // Unlike commit, cancelling with no rename open emits nothing.
    if (!m_renameItem)
        return;
    m_renameItem.reset();
    Q_EMIT renameItemChanged();
    Q_EMIT renameFieldClosed();
}

} // namespace Browser
