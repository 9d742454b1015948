#pragma once

#include "core/notification_center.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// The names of the app-wide command notifications. Menus, shortcuts, the toolbar, the
// palette and background work post them on NotificationCenter::defaultCenter(); the
// views that can carry a command out observe them. A comment names what a
// notification carries; without one it carries nothing. Like every global QString they
// are made when the program starts, so no other global's initializer may read them.
namespace Core::Names {

inline const QString tessalineGoTo = QStringLiteral("tessalineGoTo"); // a folder's file URL (QUrl)
inline const QString tessalineGoToFolderPrompt = QStringLiteral("tessalineGoToFolderPrompt");
inline const QString tessalineNewTab = QStringLiteral("tessalineNewTab");
inline const QString tessalineCloseTab = QStringLiteral("tessalineCloseTab");
inline const QString tessalineNextTab = QStringLiteral("tessalineNextTab");
inline const QString tessalinePreviousTab = QStringLiteral("tessalinePreviousTab");
inline const QString tessalineToggleSidebar = QStringLiteral("tessalineToggleSidebar");
inline const QString tessalineToggleRecentFiles = QStringLiteral("tessalineToggleRecentFiles");
inline const QString tessalineCommandPalette = QStringLiteral("tessalineCommandPalette");
inline const QString tessalineRunSmartSearch =
    QStringLiteral("tessalineRunSmartSearch");                                      // SmartFolder
inline const QString tessalineApplySearch = QStringLiteral("tessalineApplySearch"); // SmartFolder
inline const QString tessalineSaveSearch = QStringLiteral("tessalineSaveSearch");
inline const QString tessalineQuickLook =
    QStringLiteral("tessalineQuickLook"); // nothing, or the window of a key event
inline const QString tessalineCopyPath = QStringLiteral("tessalineCopyPath");
inline const QString tessalineInsertPathToTerminal =
    QStringLiteral("tessalineInsertPathToTerminal");
inline const QString tessalineOpen = QStringLiteral("tessalineOpen");
inline const QString tessalineRename =
    QStringLiteral("tessalineRename"); // nothing, or the window of a key event
inline const QString tessalineExpandSelection =
    QStringLiteral("tessalineExpandSelection"); // the window of a key event
inline const QString tessalineCollapseSelection =
    QStringLiteral("tessalineCollapseSelection"); // the window of a key event
inline const QString tessalineNewFolder = QStringLiteral("tessalineNewFolder");
inline const QString tessalineDuplicate = QStringLiteral("tessalineDuplicate");
inline const QString tessalineCopy = QStringLiteral("tessalineCopy");
inline const QString tessalinePaste = QStringLiteral("tessalinePaste");
inline const QString tessalineSelectAll = QStringLiteral("tessalineSelectAll");
inline const QString tessalineTrash = QStringLiteral("tessalineTrash");
inline const QString tessalineDeletePermanently = QStringLiteral("tessalineDeletePermanently");
inline const QString tessalineBack =
    QStringLiteral("tessalineBack"); // nothing, or the window of a mouse event
inline const QString tessalineForward =
    QStringLiteral("tessalineForward"); // nothing, or the window of a mouse event
inline const QString tessalineGoUp = QStringLiteral("tessalineGoUp");
inline const QString tessalineShowInfo = QStringLiteral("tessalineShowInfo");
inline const QString tessalineFocusSearch = QStringLiteral("tessalineFocusSearch");
inline const QString tessalineRunCustomAction =
    QStringLiteral("tessalineRunCustomAction"); // user info "action" = CustomAction
inline const QString tessalineFilesChanged = QStringLiteral("tessalineFilesChanged");
inline const QString tessalineWatchedFolderChanged =
    QStringLiteral("tessalineWatchedFolderChanged"); // the watched folder's path (QString)
inline const QString tessalineSendTextToTerminal =
    QStringLiteral("tessalineSendTextToTerminal"); // the text (QString)
inline const QString tessalineClearTerminal = QStringLiteral("tessalineClearTerminal");
inline const QString tessalineToggleTerminal = QStringLiteral("tessalineToggleTerminal");
inline const QString tessalineToggleFocusTerminal = QStringLiteral("tessalineToggleFocusTerminal");
inline const QString tessalineFocusLeftPane = QStringLiteral("tessalineFocusLeftPane");
inline const QString tessalineFocusRightPane = QStringLiteral("tessalineFocusRightPane");
inline const QString tessalineActivateTerminalSession =
    QStringLiteral("tessalineActivateTerminalSession"); // TerminalSessionRef
inline const QString tessalineTerminalFontChanged = QStringLiteral("tessalineTerminalFontChanged");
inline const QString tessalineTerminalThemeChanged =
    QStringLiteral("tessalineTerminalThemeChanged");
inline const QString tessalineTerminalRenderChanged =
    QStringLiteral("tessalineTerminalRenderChanged");
inline const QString tessalineTerminalCursorChanged =
    QStringLiteral("tessalineTerminalCursorChanged");

// All 45 names.
const QStringList &allNames();

// The browser commands that act in one window only (the target window).
bool isWindowTargeted(const QString &name);

} // namespace Core::Names

namespace Core {

// The record of a terminal session that travels with tessalineActivateTerminalSession:
// the session's folder as a standardized path.
struct TerminalSessionRef
{
    QString path;
    bool operator==(const TerminalSessionRef &) const = default;
};

// A user-defined shell action, carried under the user-info key "action" of
// tessalineRunCustomAction.
struct CustomAction
{
    QString id;
    QString name;
    QString command;
    bool operator==(const CustomAction &) const = default;
};

inline const QString customActionKey = QStringLiteral("action");

// Reads a boxed record back; none when the object is of another type, which the
// receiver then ignores.
template <typename T> std::optional<T> notificationObject(const QVariant &object)
{
    if (object.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return object.value<T>();
}

// Whether the browser in browserWindow carries out a window-targeted command. The
// target is the window the notification names (objectWindow: its object when that is
// a window, else null), otherwise the key window. Without any target window only a
// browser that is in no window acts.
bool browserShouldAct(const QObject *browserWindow, const QObject *objectWindow,
                      const QObject *keyWindow);

} // namespace Core

Q_DECLARE_METATYPE(Core::TerminalSessionRef)
Q_DECLARE_METATYPE(Core::CustomAction)
