#pragma once

#include "browser/browser_presentations.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

// The confirmations, alerts and sheets a browser presents over its window, each bound
// to a field of the browser: the delete confirmation opens while `pendingDelete` holds
// items, the discard confirmation while a file awaits discarding its changes, the Git
// alert while the Git model holds an error text, and the sheets of later parts while
// their fields are set (browser_presentations.h). Closing one clears its field;
// clearing the field closes it; confirming carries the command out through the browser.
class BrowserDialogs : public QObject
{
    Q_OBJECT
public:
    BrowserDialogs(FileBrowserView &view, QWidget *host);

private:
    void pendingDeleteChanged();
    void gitDiscardTargetChanged();
    void gitErrorChanged();
    void presentationChanged(Presentation presentation);

    FileBrowserView &m_view;
    QWidget *m_host;
    QPointer<QMessageBox> m_deleteBox;
    QPointer<QMessageBox> m_discardBox;
    QPointer<QMessageBox> m_gitBox;
    QHash<Presentation, QPointer<QWidget>> m_sheets;
};

} // namespace Browser::Ui
