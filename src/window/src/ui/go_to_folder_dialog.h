#pragma once

#include <QDialog>

class QLineEdit;

namespace Window::Ui {

// The "Go to Folder" prompt: one path field, "Go" and "Cancel". The window reads the
// entered text after "Go"; the prompt does not stay open to correct a wrong path.
class GoToFolderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GoToFolderDialog(QWidget *parent = nullptr);

    QString enteredPath() const;
    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field;
};

} // namespace Window::Ui
