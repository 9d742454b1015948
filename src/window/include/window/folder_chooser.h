#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace Window {

// Asks the user for folders to register in the sidebar. The application makes one and
// hands it to every window; the launcher's "Add Folder…" and the sidebar's registering
// both go through it, and tests put a fake in its place.
class FolderChooser
{
public:
    struct Request
    {
        QString message;
        QString prompt;      // the text of the confirming button
        QString startFolder; // where the chooser opens
        bool several = true; // more than one folder may be chosen at once
    };

    virtual ~FolderChooser() = default;
    // The chosen folders, absolute; empty when the user cancels.
    virtual QStringList chooseFolders(QWidget *parent, const Request &request) = 0;
};

// The request of registering folders in a category: several at once, from the home
// folder, confirmed with "Add".
FolderChooser::Request registerFoldersRequest();

// Asks with Qt's own folder dialog, which (unlike the desktop's) lets several folders be
// chosen at once.
class DialogFolderChooser : public FolderChooser
{
public:
    QStringList chooseFolders(QWidget *parent, const Request &request) override;
    // The dialog as it is shown, made for a request; the caller owns it.
    static QFileDialog *makeDialog(QWidget *parent, const Request &request);
};

} // namespace Window
