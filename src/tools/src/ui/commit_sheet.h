#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Tools::Ui {

// The sheet in which the user writes a commit message and chooses whether every change
// is staged first. Commit is enabled only for a message that is not blank.
class CommitSheet : public QDialog
{
    Q_OBJECT
public:
    explicit CommitSheet(QWidget *parent);

Q_SIGNALS:
    void commitRequested(const QString &message, bool stageAll);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts made in the language of the moment, made again for a new one.
    void retranslate();
    void refresh();

    QLabel *m_heading;
    QLabel *m_messageLabel;
    QPlainTextEdit *m_message;
    QCheckBox *m_stageAll;
    QLabel *m_explanation;
    QPushButton *m_cancel;
    QPushButton *m_commit;
};

} // namespace Tools::Ui
