#pragma once

#include "app/terminal_activity.h"
#include "window/window_parts.h"

#include <QWidget>

class QLabel;

namespace Window::Ui {

// Stands in for the terminal pane until the terminal is plugged in: the folder whose
// session it would show.
class TerminalPanePlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit TerminalPanePlaceholder(QWidget *parent = nullptr);

    void display(const TerminalPaneState &state);

private:
    QLabel *m_folder;
};

// The window's sessions while there are no terminals: every folder is idle.
class IdleTerminalSessions : public App::TerminalActivitySource
{
    Q_OBJECT
public:
    using App::TerminalActivitySource::TerminalActivitySource;

    App::TerminalActivity activity(const QString &) const override
    {
        return App::TerminalActivity::Idle;
    }
    bool isFolderBusy(const QString &) const override { return false; }
};

} // namespace Window::Ui
