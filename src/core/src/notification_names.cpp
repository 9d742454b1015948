#include "core/notification_names.h"

#include <QSet>

namespace Core::Names {

const QStringList &allNames()
{
    static const QStringList names{
        tessalineGoTo,
        tessalineGoToFolderPrompt,
        tessalineNewTab,
        tessalineCloseTab,
        tessalineNextTab,
        tessalinePreviousTab,
        tessalineToggleSidebar,
        tessalineToggleRecentFiles,
        tessalineCommandPalette,
        tessalineRunSmartSearch,
        tessalineApplySearch,
        tessalineSaveSearch,
        tessalineQuickLook,
        tessalineCopyPath,
        tessalineInsertPathToTerminal,
        tessalineOpen,
        tessalineRename,
        tessalineExpandSelection,
        tessalineCollapseSelection,
        tessalineNewFolder,
        tessalineDuplicate,
        tessalineCopy,
        tessalinePaste,
        tessalineSelectAll,
        tessalineTrash,
        tessalineDeletePermanently,
        tessalineBack,
        tessalineForward,
        tessalineGoUp,
        tessalineShowInfo,
        tessalineFocusSearch,
        tessalineRunCustomAction,
        tessalineFilesChanged,
        tessalineWatchedFolderChanged,
        tessalineSendTextToTerminal,
        tessalineClearTerminal,
        tessalineToggleTerminal,
        tessalineToggleFocusTerminal,
        tessalineFocusLeftPane,
        tessalineFocusRightPane,
        tessalineActivateTerminalSession,
        tessalineTerminalFontChanged,
        tessalineTerminalThemeChanged,
        tessalineTerminalRenderChanged,
        tessalineTerminalCursorChanged,
    };
    return names;
}

bool isWindowTargeted(const QString &name)
{
    static const QSet<QString> targeted{
        tessalineQuickLook,
        tessalineCopyPath,
        tessalineInsertPathToTerminal,
        tessalineRename,
        tessalineExpandSelection,
        tessalineCollapseSelection,
        tessalineNewFolder,
        tessalineDuplicate,
        tessalineCopy,
        tessalinePaste,
        tessalineSelectAll,
        tessalineTrash,
        tessalineDeletePermanently,
        tessalineOpen,
        tessalineBack,
        tessalineForward,
        tessalineGoUp,
        tessalineSaveSearch,
    };
    return targeted.contains(name);
}

} // namespace Core::Names

namespace Core {

bool browserShouldAct(const QObject *browserWindow, const QObject *objectWindow,
                      const QObject *keyWindow)
{
    const QObject *target = objectWindow ? objectWindow : keyWindow;
    return target ? browserWindow == target : browserWindow == nullptr;
}

} // namespace Core
