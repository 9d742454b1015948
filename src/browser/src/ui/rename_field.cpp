#include "ui/rename_field.h"

#include "browser/file_browser_view.h"
#include "browser/inline_rename.h"

#include <QKeyEvent>
#include <QPointer>

namespace Browser::Ui {

RenameField::RenameField(const QString &fileName, bool isDirectory, Finished finished,
                         QWidget *parent)
    : QLineEdit(fileName, parent), m_fileName(fileName), m_finished(std::move(finished))
{
    setObjectName(QStringLiteral("renameField"));
    const InlineRename::Range range = InlineRename::baseNameRange(fileName, isDirectory);
    setSelection(range.start, range.length);
}

RenameField *RenameField::forItem(FileBrowserView &view, const Core::FileItem &item,
                                  QWidget *parent)
{
    return new RenameField(
        item.fileName(), item.isDirectory(),
        [&view, item](const std::optional<QString> &name) {
            if (name)
                view.sheets().commitInlineRename(item, *name);
            else
                view.sheets().cancelInlineRename();
        },
        parent);
}

RenameField *RenameField::open(FileBrowserView &view, const Core::FileItem &item, QWidget *parent,
                               const QRect &geometry)
{
    auto *field = forItem(view, item, parent);
    field->setGeometry(geometry);
    field->show();
    field->setFocus();
    return field;
}

// Tab and Shift-Tab would move the focus before a key press arrives.
bool RenameField::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            finish(text());
            return true;
        }
    }
    return QLineEdit::event(event);
}

void RenameField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish(text());
        return;
    case Qt::Key_Escape:
        finish(std::nullopt);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

// Clicking elsewhere ends the edit. The field's own menu or another popup opening, or
// the window going to the background, only lends the focus: it comes back to the field.
void RenameField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    finish(text());
}

void RenameField::finish(const std::optional<QString> &text)
{
    if (m_isFinished)
        return;
    m_isFinished = true;
    const std::optional<QString> newName =
        text ? InlineRename::outcome(*text, m_fileName) : std::nullopt;
    // The owner removes the field in its answer; it must not go while this runs.
    QPointer<RenameField> self(this);
    m_finished(newName);
    if (self)
        hide();
}

} // namespace Browser::Ui
