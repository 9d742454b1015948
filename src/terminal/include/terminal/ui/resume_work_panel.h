#pragma once

#include "terminal/resume_work_choice.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace Terminal::Ui {

// The floating panel offered at launch when work was running at the last quit: one
// checkbox per folder with the command that will be typed, "Not Now" (Esc) and the
// resume button (Return). At most one is shown at a time; it deletes itself on closing.
class ResumeWorkPanel : public QDialog
{
    Q_OBJECT
public:
    using OnResume = std::function<void(const QList<ResumeWorkEntry> &)>;

    ResumeWorkPanel(QList<ResumeWorkEntry> entries, QSet<QString> userToolNames, OnResume onResume,
                    std::function<void()> onDismiss, QWidget *parent = nullptr);

    // Shows the panel over `parent`, unless one is shown already or there is nothing
    // to offer. Returns the panel shown, or none.
    static ResumeWorkPanel *present(QList<ResumeWorkEntry> entries, QSet<QString> userToolNames,
                                    OnResume onResume, std::function<void()> onDismiss,
                                    QWidget *parent);

    QPushButton *resumeButton() const { return m_resume; }

private:
    void refreshButton();

    ResumeWorkChoice m_choice;
    QPushButton *m_resume = nullptr;
};

} // namespace Terminal::Ui
