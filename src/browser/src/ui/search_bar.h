#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace Browser {
class FolderSearch;
}

namespace Browser::Ui {

// The browser's search field at the end of its location row: the text field with the
// scope's prompt, the choice between names and contents, and a short line on the
// search in flight. It forwards typing and choices to the browser's FolderSearch and
// shows what that model says; Escape clears the text and hands the focus back, Return
// and Down hand it to the results.
class SearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBar(FolderSearch &search, QWidget *parent = nullptr);

Q_SIGNALS:
    // The field was left with Escape (text cleared), Return or Down (text kept); the
    // file list should take the focus.
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showText();
    void showScope();
    void showPrompt();
    void showStatus();
    void present();
    bool leaveByKey(int key);

    FolderSearch &m_search;
    QLineEdit *m_field;
    QButtonGroup *m_scopes;
    QLabel *m_status;
};

} // namespace Browser::Ui
