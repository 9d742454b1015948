/*
 * Shows a window-modal dialog while the folder search is in its saving state, and closes it when
 * that state ends. The constructor listens for the search's saving-state signal, and savingChanged
 * opens a dialog only when saving starts with none open, or closes the open one when saving stops.
 * The name field writes each edit back to the search as it is typed. The dialog's finished signal
 * then either saves or cancels, and m_dialog is the only record here of an open dialog.
 */
#include "ui/save_search_alert.h"

#include "browser/folder_search.h"
#include "core/localized_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Browser::Ui {

SaveSearchAlert::SaveSearchAlert(FolderSearch &search, QWidget *host)
    : QObject(host), m_search(search), m_host(host)
{
    connect(&search, &FolderSearch::savingSearchChanged, this, &SaveSearchAlert::savingChanged);
}

void SaveSearchAlert::savingChanged()
{
    if (m_search.isSavingSearch() && !m_dialog)
        open();
    else if (!m_search.isSavingSearch() && m_dialog)
        m_dialog->close();
}

void SaveSearchAlert::open()
{
    auto *dialog = new QDialog(m_host);
    dialog->setObjectName(QStringLiteral("saveSearchAlert"));
    // Closing the dialog also deletes it, so m_dialog must be cleared in the finished handler
    // before it can dangle.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QString title =
        Core::localizedText(QStringLiteral("検索を保存"), QStringLiteral("Save Search"));
    dialog->setWindowTitle(title);

    auto *layout = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *message = new QLabel(Core::localizedText(
        QStringLiteral("「{0}」の検索を、この場所を起点にスマートフォルダとして保存します。"),
        QStringLiteral("Saves the search for “{0}” as a smart folder starting from this location."),
        m_search.text()));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    layout->addWidget(message);
    auto *name = new QLineEdit(m_search.savingSearchName());
    name->setObjectName(QStringLiteral("smartFolderName"));
    name->setPlaceholderText(Core::localizedText(QStringLiteral("スマートフォルダ名"),
                                                 QStringLiteral("Smart Folder Name")));
    // The field starts with the search's current name, all selected, so typing replaces it.
    name->selectAll();
    connect(name, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_search.setSavingSearchName(text); });
    layout->addWidget(name);

    auto *buttons = new QDialogButtonBox;
    QPushButton *save =
        buttons->addButton(Core::localizedText(QStringLiteral("保存"), QStringLiteral("Save")),
                           QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveSearch"));
    save->setDefault(true);
    buttons->addButton(Core::localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel")),
                       QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // However the alert closes, the flag goes back; only Save stores the smart folder.
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // Cleared before the search is told, so a savingChanged call caused by saving or
        // cancelling finds no dialog here to close.
        m_dialog = nullptr;
        if (result == QDialog::Accepted)
            m_search.saveSearchAsSmartFolder();
        else
            m_search.cancelSaveSearch();
    });
    m_dialog = dialog;
    // open() returns at once instead of running its own event loop, so focus can be set on the
    // name field afterwards.
    dialog->open();
    name->setFocus();
}

} // namespace Browser::Ui
