#pragma once

#include "browser/browser_presentations.h"
#include "core/file_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Browser {

class GitStatusModel;

// What a browser presents over its items, each open while its field is set: the sheets
// of later parts (browser_presentations.h), the confirmation before deleting
// immediately, the confirmation before discarding a file's uncommitted changes, and the
// rename field of one item. A confirmed discard goes to Git; a confirmed deletion and a
// committed name are handed on (deleteConfirmed, renameCommitted) to the file actions.
// Owned by the browser.
class BrowserSheets : public QObject
{
    Q_OBJECT
public:
    BrowserSheets(BrowserPresenters presenters, GitStatusModel &git, QObject *parent = nullptr);

    // The sheets of later parts. A presentation whose sheet no part provides is cleared
    // again at once.
    const std::optional<Core::FileItem> &infoItem() const { return m_infoItem; }
    const std::optional<DiffPair> &diffPair() const { return m_diffPair; }
    const std::optional<QList<Core::FileItem>> &batchRenameItems() const
    {
        return m_batchRenameItems;
    }
    const std::optional<QStringList> &contentRenameTargets() const
    {
        return m_contentRenameTargets;
    }
    bool isCommitting() const { return m_isCommitting; }
    bool isPresenting(Presentation presentation) const;
    void setInfoItem(const Core::FileItem &item);
    void setDiffPair(const DiffPair &pair);
    void setBatchRenameItems(const QList<Core::FileItem> &items);
    void setContentRenameTargets(const QStringList &paths);
    void setCommitting();
    // Clears the presentation's field (its sheet closed).
    void dismiss(Presentation presentation);
    const BrowserPresenters &presenters() const { return m_presenters; }

    // Deleting immediately asks first: open while items are pending.
    const std::optional<QList<Core::FileItem>> &pendingDelete() const { return m_pendingDelete; }
    void askToDelete(const QList<Core::FileItem> &items);
    QString deleteConfirmationTitle() const;
    // What the confirmation says below its title, of one item or of several.
    QString deleteConfirmationMessage() const;
    void deleteImmediately();
    void cancelDelete();

    // Discarding a file's uncommitted changes asks first; confirming starts the discard
    // and closes at once.
    const std::optional<Core::FileItem> &gitDiscardTarget() const { return m_gitDiscardTarget; }
    void setGitDiscardTarget(const std::optional<Core::FileItem> &item);
    QString discardConfirmationTitle() const;
    void discardGitChanges();

    // The rename field, open on one item at a time.
    const std::optional<Core::FileItem> &renameItem() const { return m_renameItem; }
    bool isRenaming(const Core::FileItem &item) const;
    void startInlineRename(const Core::FileItem &item);
    void commitInlineRename(const Core::FileItem &item, const QString &newName);
    void cancelInlineRename();
    // The folder changed: the field goes with the rows it stood in.
    void forgetInlineRename() { m_renameItem.reset(); }

Q_SIGNALS:
    void presentationChanged(Browser::Presentation presentation);
    // Renaming from contents moved and renamed files: the folder is to be listed afresh.
    void contentRenameFinished();
    void pendingDeleteChanged();
    void gitDiscardTargetChanged();
    void renameItemChanged();
    // The rename field closed: the file list takes the keyboard again.
    void renameFieldClosed();
    void deleteConfirmed(const QStringList &paths);
    void renameCommitted(const Core::FileItem &item, const QString &newName);

private:
    void present(Presentation presentation);

    BrowserPresenters m_presenters;
    GitStatusModel &m_git;
    std::optional<Core::FileItem> m_infoItem;
    std::optional<DiffPair> m_diffPair;
    std::optional<QList<Core::FileItem>> m_batchRenameItems;
    std::optional<QStringList> m_contentRenameTargets;
    bool m_isCommitting = false;
    std::optional<QList<Core::FileItem>> m_pendingDelete;
    std::optional<Core::FileItem> m_gitDiscardTarget;
    std::optional<Core::FileItem> m_renameItem;
};

} // namespace Browser
