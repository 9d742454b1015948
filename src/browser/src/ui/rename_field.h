#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

namespace Core {
class FileItem;
}

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

// The one-line field that edits a name in place. It selects the name without its
// extension, ends on Return, Tab, Shift-Tab, Esc or loss of focus, and reports exactly
// one outcome: the new name, or none for a cancel.
class RenameField : public QLineEdit
{
    Q_OBJECT
public:
    using Finished = std::function<void(const std::optional<QString> &newName)>;

    RenameField(const QString &fileName, bool isDirectory, Finished finished,
                QWidget *parent = nullptr);
    // A field for the browser's item being renamed, committing or cancelling through it.
    static RenameField *forItem(FileBrowserView &view, const Core::FileItem &item, QWidget *parent);

    // A field over `geometry` of `parent` that renames `item` through the browser, shown
    // and focused.
    static RenameField *open(FileBrowserView &view, const Core::FileItem &item, QWidget *parent,
                             const QRect &geometry);

    // The outcome was reported; the field is on its way out.
    bool isFinished() const { return m_isFinished; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void finish(const std::optional<QString> &text);

    QString m_fileName;
    Finished m_finished;
    bool m_isFinished = false;
};

} // namespace Browser::Ui
