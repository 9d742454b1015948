/*
 * Binds each confirmation, alert and sheet to a field of the browser through its signals. A
 * window-modal box opens when the field is set and is closed when the field is cleared, and
 * closing it runs either the command or the clearing of the field. QPointer members track the open
 * boxes, which delete themselves on close, so each becomes null once its box is gone.
 */
#include "ui/browser_dialogs.h"

#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "core/localized_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace Browser::Ui {

BrowserDialogs::BrowserDialogs(FileBrowserView &view, QWidget *host)
    : QObject(host), m_view(view), m_host(host)
{
    connect(&view.sheets(), &BrowserSheets::pendingDeleteChanged, this,
            &BrowserDialogs::pendingDeleteChanged);
    connect(&view.sheets(), &BrowserSheets::gitDiscardTargetChanged, this,
            &BrowserDialogs::gitDiscardTargetChanged);
    connect(&view.gitStatus(), &GitStatusModel::lastErrorChanged, this,
            &BrowserDialogs::gitErrorChanged);
    connect(&view.sheets(), &BrowserSheets::presentationChanged, this,
            &BrowserDialogs::presentationChanged);
}

void BrowserDialogs::presentationChanged(Presentation presentation)
{
    // Taking a reference inserts an empty entry when none exists, and a null QPointer reads as no
    // open sheet.
    QPointer<QWidget> &sheet = m_sheets[presentation];
    if (!m_view.sheets().isPresenting(presentation)) {
        if (QWidget *open = sheet.data()) {
            // The entry is cleared before closing, so the close callback finds it empty and this
            // kind is treated as having no sheet.
            sheet = nullptr;
            open->close();
        }
        return;
    }
    const auto presenter = m_view.sheets().presenters().constFind(presentation);
    // Nothing happens when a sheet is already open or no presenter is registered for this kind.
    if (sheet || presenter == m_view.sheets().presenters().cend())
        return;
    // The sheet reports its closing once; that clears the field, unless a newer sheet
    // of the same kind has taken its place meanwhile.
    auto shown = std::make_shared<QPointer<QWidget>>();
    *shown = (*presenter)(m_view, m_host, [this, presentation, shown] {
        // The callback acts when the entry still holds this sheet or no live sheet; a newer sheet
        // of the same kind in the entry is left alone.
        if (m_sheets.value(presentation) == *shown || !m_sheets.value(presentation)) {
            m_sheets.remove(presentation);
            m_view.sheets().dismiss(presentation);
        }
    });
    // The sheet is stored only if the field still asks for it after the presenter returns.
    if (m_view.sheets().isPresenting(presentation))
        m_sheets[presentation] = *shown;
}

namespace {

// Names, branches and Git's messages come from outside: every text of the box is shown
// as it is, never read as markup.
void showPlainText(QMessageBox *box)
{
    box->setTextFormat(Qt::PlainText);
    // The labels Qt creates inside the box get plain text as well, not just the main text.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

// A window-modal question with a destructive button and Cancel (the default). However
// it closes, exactly one of the two actions runs: `confirmed` only for the button.
QMessageBox *openConfirmation(QWidget *host, const QString &objectName, const QString &title,
                              const QString &message, const QString &destructive,
                              const QString &destructiveName, std::function<void()> confirmed,
                              std::function<void()> cancelled)
{
    // The window manager cuts a long window title short, and the question names the
    // items: the question is the box's text, in bold, and the title names the action.
    auto *box =
        new QMessageBox(QMessageBox::Warning, destructive, title, QMessageBox::NoButton, host);
    box->setObjectName(objectName);
    // The box deletes itself on close, which turns the QPointer fields that point at it to null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setInformativeText(message);
    showPlainText(box);
    // This looks up Qt's own label for the main text; if it is not found, the question keeps its
    // normal weight.
    if (auto *question = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = question->font();
        bold.setBold(true);
        question->setFont(bold);
    }
    QPushButton *act = box->addButton(destructive, QMessageBox::DestructiveRole);
    act->setObjectName(destructiveName);
    QPushButton *cancel =
        box->addButton(Core::localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel")),
                       QMessageBox::RejectRole);
    // Return and Escape both choose Cancel, so only a deliberate click runs the destructive
    // action.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(
        box, &QMessageBox::finished, box,
        [box, act, confirmed = std::move(confirmed), cancelled = std::move(cancelled)] {
            // Any close other than the destructive button counts as a cancel, including Escape,
            // the window's close and a close from code.
            if (box->clickedButton() == act)
                confirmed();
            else
                cancelled();
        });
    box->open();
    return box;
}

} // namespace

void BrowserDialogs::pendingDeleteChanged()
{
    // When the field is cleared elsewhere, the box is closed, and its finished handler then runs
    // the cancel action.
    if (!m_view.sheets().pendingDelete()) {
        if (m_deleteBox)
            m_deleteBox->close();
        return;
    }
    // Only one delete box is open at a time; a repeated signal leaves it as it is.
    if (m_deleteBox)
        return;
    m_deleteBox = openConfirmation(
        m_host, QStringLiteral("deleteConfirmation"), m_view.sheets().deleteConfirmationTitle(),
        m_view.sheets().deleteConfirmationMessage(),
        Core::localizedText(QStringLiteral("完全に削除"), QStringLiteral("Delete Immediately")),
        QStringLiteral("deleteImmediately"),
        [this] {
            // The pointer is cleared before the command runs, because the command may change
            // pendingDelete and signal this class again.
            m_deleteBox = nullptr;
            m_view.sheets().deleteImmediately();
        },
        [this] {
            m_deleteBox = nullptr;
            m_view.sheets().cancelDelete();
        });
}

void BrowserDialogs::gitDiscardTargetChanged()
{
    if (!m_view.sheets().gitDiscardTarget()) {
        if (m_discardBox)
            m_discardBox->close();
        return;
    }
    if (m_discardBox)
        return;
    m_discardBox = openConfirmation(
        m_host, QStringLiteral("discardConfirmation"), m_view.sheets().discardConfirmationTitle(),
        Core::localizedText(
            QStringLiteral("コミット前の変更が失われ、直近のコミット（HEAD）の内容に戻ります。"
                           "取り消せません。"),
            QStringLiteral("Uncommitted changes will be lost and the file will return to the "
                           "latest commit (HEAD). This cannot be undone.")),
        Core::localizedText(QStringLiteral("変更を破棄"), QStringLiteral("Discard Changes")),
        QStringLiteral("discardChanges"),
        [this] {
            m_discardBox = nullptr;
            m_view.sheets().discardGitChanges();
        },
        [this] {
            m_discardBox = nullptr;
            m_view.sheets().setGitDiscardTarget(std::nullopt);
        });
}

void BrowserDialogs::gitErrorChanged()
{
    const auto error = m_view.gitStatus().lastError();
    // Only one Git alert is shown at a time; an error that arrives while one is open is not shown
    // separately.
    if (!error || m_gitBox)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Git"), *error,
                                QMessageBox::Ok, m_host);
    box->setObjectName(QStringLiteral("gitAlert"));
    showPlainText(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this] {
        m_gitBox = nullptr;
        // Clearing the error signals gitErrorChanged again, which then finds no error and does
        // nothing.
        m_view.gitStatus().clearLastError();
    });
    m_gitBox = box;
    box->open();
}

} // namespace Browser::Ui
