#include "ui/browser_dialogs.h"

#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "core/localized_text.h"

#include <QMessageBox>

#include <QPushButton>
#include <memory>

namespace Browser::Ui {

BrowserDialogs::BrowserDialogs(FileBrowserView &view, QWidget *host)
    : QObject(host), m_view(view), m_host(host)
{
    connect(&view, &FileBrowserView::pendingDeleteChanged, this,
            &BrowserDialogs::pendingDeleteChanged);
    connect(&view.gitStatus(), &GitStatusModel::lastErrorChanged, this,
            &BrowserDialogs::gitErrorChanged);
    connect(&view, &FileBrowserView::presentationChanged, this,
            &BrowserDialogs::presentationChanged);
}

void BrowserDialogs::presentationChanged(Presentation presentation)
{
    QPointer<QWidget> &sheet = m_sheets[presentation];
    if (!m_view.isPresenting(presentation)) {
        if (QWidget *open = sheet.data()) {
            sheet = nullptr;
            open->close();
        }
        return;
    }
    const auto presenter = m_view.presenters().constFind(presentation);
    if (sheet || presenter == m_view.presenters().cend())
        return;
    // The sheet reports its closing once; that clears the field, unless a newer sheet
    // of the same kind has taken its place meanwhile.
    auto shown = std::make_shared<QPointer<QWidget>>();
    *shown = (*presenter)(m_view, m_host, [this, presentation, shown] {
        if (m_sheets.value(presentation) == *shown || !m_sheets.value(presentation)) {
            m_sheets.remove(presentation);
            m_view.dismiss(presentation);
        }
    });
    if (m_view.isPresenting(presentation))
        m_sheets[presentation] = *shown;
}

void BrowserDialogs::pendingDeleteChanged()
{
    if (!m_view.pendingDelete()) {
        if (m_deleteBox)
            m_deleteBox->close();
        return;
    }
    if (m_deleteBox)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, m_view.deleteConfirmationTitle(),
                                m_view.deleteConfirmationTitle(), QMessageBox::NoButton, m_host);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setInformativeText(Core::localizedText(
        QStringLiteral("この操作は取り消せません。項目はゴミ箱に入らず、完全に削除されます。"),
        QStringLiteral(
            "This cannot be undone. The items will be deleted immediately without going to "
            "the Trash.")));
    QPushButton *remove = box->addButton(
        Core::localizedText(QStringLiteral("完全に削除"), QStringLiteral("Delete Immediately")),
        QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("deleteImmediately"));
    QPushButton *cancel =
        box->addButton(Core::localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel")),
                       QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // However the box closes, the pending list is cleared; only the destructive button
    // deletes.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        m_deleteBox = nullptr;
        if (box->clickedButton() == remove)
            m_view.deleteImmediately();
        else
            m_view.cancelDelete();
    });
    m_deleteBox = box;
    box->open();
}

void BrowserDialogs::gitErrorChanged()
{
    const auto error = m_view.gitStatus().lastError();
    if (!error || m_gitBox)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Git"), *error,
                                QMessageBox::Ok, m_host);
    box->setObjectName(QStringLiteral("gitAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this] {
        m_gitBox = nullptr;
        m_view.gitStatus().clearLastError();
    });
    m_gitBox = box;
    box->open();
}

} // namespace Browser::Ui
