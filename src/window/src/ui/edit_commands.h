#pragma once

#include <QObject>

class QWidget;

namespace Core {
class NotificationCenter;
}

namespace Window::Ui {

// Copy, Paste and Select All for what has the keyboard focus in one main window when
// it is not the file list: the terminal copies its selection and pastes into its shell,
// a text field edits its text. The browser answers the same commands for its file
// list. Owned by the window's content. The focus rule (App::commandReceiver) decides
// which of the two acts.
class EditCommands : public QObject
{
    Q_OBJECT
public:
    EditCommands(QWidget &window, Core::NotificationCenter &center, QObject *parent = nullptr);

private:
    enum class Edit
    {
        Copy,
        Paste,
        SelectAll
    };
    void observe(const QString &name, Edit edit);
    void apply(Edit edit);

    QWidget &m_window;
    Core::NotificationCenter &m_center;
};

} // namespace Window::Ui
