#include "browser/file_browser_view.h"

#include "browser/git_status_model.h"
#include "core/localized_text.h"

namespace Browser {

void FileBrowserView::setGitDiscardTarget(const std::optional<Core::FileItem> &item)
{
    if (item == m_gitDiscardTarget)
        return;
    m_gitDiscardTarget = item;
    Q_EMIT gitDiscardTargetChanged();
}

QString FileBrowserView::discardConfirmationTitle() const
{
    if (!m_gitDiscardTarget)
        return {};
    return Core::localizedText(QStringLiteral("“{0}” の変更を破棄しますか？"),
                               QStringLiteral("Discard changes to “{0}”?"),
                               m_gitDiscardTarget->name());
}

// The confirmation closes at once; Git finishes in the background and a failure shows
// in the Git alert.
void FileBrowserView::discardGitChanges()
{
    const std::optional<Core::FileItem> target = m_gitDiscardTarget;
    setGitDiscardTarget(std::nullopt);
    if (target)
        m_git->discardChanges(target->path());
}

} // namespace Browser
