#pragma once

#include "commands/browser_panels.h"
#include "ui/panel_header.h"

#include <QWidget>

class QLabel;
class QListView;

namespace Browser {
class FileBrowserView;
}

namespace Commands::Ui {

class FolderSizeRows;

// The storage analysis shown in place of a tab's listing: a header with the folder's
// name, the progress or the total and a Rescan button, and a list of the folder's items
// with a bar for each. It measures whatever folder the browser shows, again whenever
// that folder or the hidden-files setting changes. Owned by the browser widget.
class FolderSizePanel : public QWidget
{
    Q_OBJECT
public:
    FolderSizePanel(Browser::FileBrowserView &view, const PanelServices &services,
                    QWidget *parent = nullptr);

    FolderSizePanelModel &model() { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    // The texts made in the language of the moment, made again for a new one.
    void retranslate();
    void refresh();
    void scanShownFolder();
    void activate(int row);
    void showRowMenu(const QPoint &position);

    Browser::FileBrowserView &m_view;
    PanelServices m_services;
    FolderSizePanelModel *m_model;
    PanelHeader m_header;
    FolderSizeRows *m_rows = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_nothing = nullptr;
};

} // namespace Commands::Ui
