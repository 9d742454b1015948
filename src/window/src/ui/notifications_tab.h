#pragma once

#include "window/app_services.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace Window::Ui {

class SettingsForm;

// The Notifications tab of the settings window: the terminal notification settings,
// a preview of each sound as it is chosen, a permission request when notifications
// are turned on, and a warning with a way to the desktop's notification settings
// while the desktop would not show them. The readiness is looked at again each time
// the tab is shown.
class NotificationsTab : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationsTab(const AppServices &services, QWidget *parent = nullptr);

    SettingsForm *form() const { return m_form; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void preview(const QString &sound);
    void showReadiness();

    Platform::DesktopNotifications *m_notifications = nullptr;
    Platform::Sound &m_sound;
    SettingsForm *m_form = nullptr;
    QWidget *m_warning = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_openSettings = nullptr;
};

} // namespace Window::Ui
