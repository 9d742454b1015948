#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace Window::Ui {

// The "Go to Folder" prompt: one path field, "Go" and "Cancel". The window reads the
// entered text after "Go"; an entry that names no folder brings the prompt back with
// that entry and a line saying why, since the error sound alone is silent on a desktop
// without a sound theme.
class GoToFolderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GoToFolderDialog(QWidget *parent = nullptr);

    QString enteredPath() const;
    QLineEdit *field() const { return m_field; }
    // The entry that named no folder, given back to be corrected.
    void showMissingFolder(const QString &entered);
    static QString missingFolderText(const QString &entered);

private:
    QLineEdit *m_field;
    QLabel *m_problem;
};

} // namespace Window::Ui
