#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace Browser {
class FolderSearch;
}

namespace Browser::Ui {

// The alert that saves the browser's search as a smart folder, bound to the search's
// isSavingSearch: it opens when that turns true, with the proposed name in its field,
// and however it closes the flag turns false; only Save stores the smart folder.
class SaveSearchAlert : public QObject
{
    Q_OBJECT
public:
    SaveSearchAlert(FolderSearch &search, QWidget *host);

private:
    void savingChanged();
    void open();

    FolderSearch &m_search;
    QWidget *m_host;
    QPointer<QDialog> m_dialog;
};

} // namespace Browser::Ui
