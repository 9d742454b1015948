#pragma once

#include "core/file_item.h"
#include "core/path_presence.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Browser {

class FileBrowserView;
struct BrowserServices;

// Where the browser is, in words: the location row's folders, the path bar's target
// and segments, the status bar's text and notice, whether the bars show, and the
// folder the terminal works in when it is not the one shown (the follow button). It
// reads the browser's folder, selection and listing, and follows the bar settings and
// the tabs. Owned by the browser.
class BrowserLocation : public QObject
{
    Q_OBJECT
public:
    BrowserLocation(FileBrowserView &view, const BrowserServices &services);

    // The folders from the tab's root (or "/" outside it) down to the current folder.
    QStringList breadcrumbFolders() const;
    // The path bar's target: the first displayed item that is selected, else the
    // current folder; and the folders from "/" down to it.
    QString pathBarTarget() const;
    QStringList pathBarSegments() const;
    // Whether the path bar's target is a folder, as the listing says (no disk is read).
    bool pathBarTargetIsFolder() const;
    // A path segment's click: a folder is shown, a file opened, a vanished path ignored.
    // What is at the path is asked off the main thread (BrowserServices::askDisk); the
    // answer is acted on only when it is the latest click's and the browser still shows
    // the folder it showed at the click.
    void activatePathSegment(const QString &path);

    // The counts of the items displayed and selected and the free space, or, while the
    // folder's first listing is not in, that it is loading.
    QString statusBarText() const;
    static QString loadingText();
    // What stands in for the items of the folder while none are known: Loading… while its
    // first listing is read, why its disk did not list it; empty once it is listed.
    QString unlistedText() const;
    // The bar settings; barsChanged follows them. The status bar also shows while it
    // holds a notice.
    bool showPathBar() const;
    bool showStatusBar() const;
    // What an action of this browser came to when the user must know (an archive that
    // could not be expanded): the status bar shows it in place of the counts until the
    // folder changes. noticeChanged follows it.
    const QString &notice() const { return m_notice; }
    // Items the notice offers to delete immediately, as they could not go to the Trash;
    // they go with the notice.
    const QList<Core::FileItem> &deleteOffer() const { return m_deleteOffer; }
    // More about the notice, shown on demand (every item that failed, with its reason).
    const QString &noticeDetails() const { return m_noticeDetails; }
    void showNotice(const QString &text, const QList<Core::FileItem> &deleteOffer = {},
                    const QString &details = {});

    // The folder the active tab's terminal works in when it is not the one shown, with
    // the pane's own setting or the one given; followTerminalChanged follows it and the
    // tabs. Following posts the folder for the browser's window to show.
    std::optional<QString> followTerminalFolder() const;
    std::optional<QString> followTerminalFolder(bool terminalEnabled) const;
    void followTerminal(const QString &folder);

Q_SIGNALS:
    void barsChanged();
    void noticeChanged();
    void followTerminalChanged();

private:
    void openPathSegment(const QString &path, Core::PathPresence::Kind kind);

    FileBrowserView &m_view;
    const BrowserServices &m_services;
    QString m_notice;
    QList<Core::FileItem> m_deleteOffer;
    QString m_noticeDetails;
    // Counts the path segments' clicks, so that only the latest one's answer is acted on.
    quint64 m_segmentClicks = 0;
};

} // namespace Browser
