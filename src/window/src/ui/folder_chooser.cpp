/*
 * Builds the request that asks for folders to register in the sidebar, and shows it in Qt's own
 * folder dialog, which can select several folders at once when the request asks for several.
 * chooseFolders runs the dialog modally and holds it only while it runs; a cancelled dialog gives
 * an empty list.
 */
#include "window/folder_chooser.h"

#include "core/localized_text.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>

#include <memory>

namespace Window {

FolderChooser::Request registerFoldersRequest()
{
    FolderChooser::Request request;
    request.message =
        Core::localizedText(QStringLiteral("サイドバーに表示するディレクトリを選択してください"),
                            QStringLiteral("Choose a folder to show in the sidebar"));
    request.prompt = Core::localizedText(QStringLiteral("登録"), QStringLiteral("register|Add"));
    request.startFolder = QDir::homePath();
    return request;
}

QFileDialog *DialogFolderChooser::makeDialog(QWidget *parent, const Request &request)
{
    auto *dialog = new QFileDialog(parent, request.message, request.startFolder);
    // The desktop's own dialog chooses one folder at a time.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    // Views are found by their object names inside the dialog; a name not found is skipped, and
    // that view keeps selecting one item.
    if (request.several) {
        // The dialog's list and detail views of the folder's contents; its places
        // column keeps choosing one place.
        for (const char *name : {"listView", "treeView"}) {
            if (auto *view = dialog->findChild<QAbstractItemView *>(QLatin1String(name)))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    return dialog;
}

QStringList DialogFolderChooser::chooseFolders(QWidget *parent, const Request &request)
{
    // The unique_ptr deletes the dialog when the method returns, whether it was accepted or not.
    const std::unique_ptr<QFileDialog> dialog(makeDialog(parent, request));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

} // namespace Window
