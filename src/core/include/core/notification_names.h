#pragma once

#include "core/item_moves.h"
#include "core/notification_center.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// The names of the app-wide command notifications. Menus, shortcuts, the toolbar, the
// palette and background work post them on the application's notification centre; the
// views that can carry a command out observe them (docs/commands.md lists who posts and
// who observes each). Like every global QString they are
// made when the program starts, so no other global's initializer may read them.
namespace Core::Names {

// Who carries a command out: every observer, or only the browser of the target window
// (see Notification::isFor).
enum class Receiver
{
    Anyone,
    TargetWindow
};

// The whole family, one line a name: the constant, whose value is its own name, and its
// receiver. A comment names what a notification carries; without one it carries
// nothing. Everything below is made from this table.
#define VEL_NOTIFICATION_NAMES(X)                                                                  \
    X(tessalineGoTo, Anyone) /* a folder's file URL (QUrl) */                                      \
    X(tessalineGoToFolderPrompt, Anyone)                                                           \
    X(tessalineNewTab, Anyone)                                                                     \
    X(tessalineCloseTab, Anyone)                                                                   \
    X(tessalineNextTab, Anyone)                                                                    \
    X(tessalinePreviousTab, Anyone)                                                                \
    X(tessalineToggleSidebar, Anyone)                                                              \
    X(tessalineToggleRecentFiles, Anyone)                                                          \
    X(tessalineCommandPalette, Anyone)                                                             \
    X(tessalineRunSmartSearch, Anyone) /* SmartFolder */                                           \
    X(tessalineApplySearch, Anyone)    /* SmartFolder */                                           \
    X(tessalineSaveSearch, TargetWindow)                                                           \
    X(tessalineQuickLook, TargetWindow) /* nothing, or the window of a key event */                \
    X(tessalineCopyPath, TargetWindow)                                                             \
    X(tessalineInsertPathToTerminal, TargetWindow)                                                 \
    X(tessalineOpen, TargetWindow)                                                                 \
    X(tessalineRename, TargetWindow)            /* nothing, or the window of a key event */        \
    X(tessalineExpandSelection, TargetWindow)   /* the window of a key event */                    \
    X(tessalineCollapseSelection, TargetWindow) /* the window of a key event */                    \
    X(tessalineNewFolder, TargetWindow)                                                            \
    X(tessalineDuplicate, TargetWindow)                                                            \
    X(tessalineCopy, TargetWindow)                                                                 \
    X(tessalinePaste, TargetWindow)                                                                \
    X(tessalineSelectAll, TargetWindow)                                                            \
    X(tessalineTrash, TargetWindow)                                                                \
    X(tessalineDeletePermanently, TargetWindow)                                                    \
    X(tessalineBack, TargetWindow)    /* nothing, or the window of a mouse event */                \
    X(tessalineForward, TargetWindow) /* nothing, or the window of a mouse event */                \
    X(tessalineGoUp, TargetWindow)                                                                 \
    X(tessalineShowInfo, Anyone)                                                                   \
    X(tessalineFocusSearch, Anyone)                                                                \
    X(tessalineRunCustomAction, Anyone) /* user info "action" = CustomAction */                    \
    X(tessalineFilesChanged, Anyone)                                                               \
    X(tessalineItemsMoved, Anyone)           /* the moves (Core::ItemMoves) */                     \
    X(tessalineWatchedFolderChanged, Anyone) /* the watched folder's path (QString) */             \
    X(tessalineSendTextToTerminal, Anyone)   /* the text (QString) */                              \
    X(tessalineClearTerminal, Anyone)                                                              \
    X(tessalineToggleTerminal, Anyone)                                                             \
    X(tessalineToggleFocusTerminal, Anyone)                                                        \
    X(tessalineFocusLeftPane, Anyone)                                                              \
    X(tessalineFocusRightPane, Anyone)                                                             \
    X(tessalineActivateTerminalSession, Anyone) /* TerminalSessionRef */                           \
    X(tessalineTerminalFontChanged, Anyone)                                                        \
    X(tessalineTerminalThemeChanged, Anyone)                                                       \
    X(tessalineTerminalRenderChanged, Anyone)                                                      \
    X(tessalineTerminalCursorChanged, Anyone)                                                      \
    X(tessalineFindDuplicates, Anyone) /* the folder (QString), or the active folder */            \
    X(tessalineAnalyzeStorage, Anyone) /* the folder (QString), or the active folder */            \
    X(tessalineUndo, Anyone)                                                                       \
    X(tessalineRedo, Anyone)                                                                       \
    X(tessalineReload, Anyone)

#define VEL_NOTIFICATION_NAME_CONSTANT(name, receiver)                                             \
    inline const QString name = QStringLiteral(#name);
VEL_NOTIFICATION_NAMES(VEL_NOTIFICATION_NAME_CONSTANT)
#undef VEL_NOTIFICATION_NAME_CONSTANT

// Every name of the family, in the table's order.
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

} // namespace Core

Q_DECLARE_METATYPE(Core::TerminalSessionRef)
Q_DECLARE_METATYPE(Core::CustomAction)
