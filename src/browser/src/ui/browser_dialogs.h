#pragma once

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

// The confirmations and alerts a browser presents over its window, each bound to a
// field of the browser: the delete confirmation opens while `pendingDelete` holds
// items, the discard confirmation while a file awaits discarding its changes, the Git
// alert while the Git model holds an error text. Closing one clears
// its field; confirming carries the command out through the browser.
class BrowserDialogs : public QObject
{
    Q_OBJECT
public:
    BrowserDialogs(FileBrowserView &view, QWidget *host);

private:
    void pendingDeleteChanged();
    void gitDiscardTargetChanged();
    void gitErrorChanged();

    FileBrowserView &m_view;
    QWidget *m_host;
    QPointer<QMessageBox> m_deleteBox;
    QPointer<QMessageBox> m_discardBox;
    QPointer<QMessageBox> m_gitBox;
};

} // namespace Browser::Ui
