#pragma once

#include "info_panel_model.h"

#include <QDialog>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Browser::Ui {

// The Get Info sheet of one item: its icon, name and kind, the facts grid, the EXIF
// grid of a photo, the application that opens it with a menu to change the default
// for the whole type, and the buttons to show it in the file manager and to close.
// Every text from the item or the desktop is shown as plain text.
class InfoPanel : public QDialog
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 420;

    struct Hooks
    {
        std::function<QIcon(const QString &path, bool isFolder)> fileIcon;
        std::function<QIcon(const QString &applicationId)> applicationIcon;
        std::function<void(const QString &path)> reveal;
        std::function<void()> beep;
        // Asks the user to confirm a change of the default; the toolkit's box when unset.
        std::function<bool(QWidget *parent, const QString &message, const QString &details)>
            confirm;
        // Lets the user pick another application; the toolkit's list when unset.
        std::function<std::optional<Platform::DesktopApplication>(
            QWidget *parent, const QString &message, const QList<Platform::DesktopApplication> &)>
            chooseApplication;
    };

    InfoPanel(Core::FileItem item, InfoPanelModel::Services services, Hooks hooks,
              QWidget *parent = nullptr);

    InfoPanelModel &model() { return *m_model; }
    QToolButton *openWithButton() const { return m_openWith; }
    // The application chosen from the open-with menu or the other-application list.
    void chooseApplication(const Platform::DesktopApplication &app);
    void chooseOtherApplication();

protected:
    // Every text of the panel follows a change of the interface language made while
    // it is open.
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *header();
    void retranslate();
    // The sheet is as tall as its content needs at its width.
    void fitHeight();
    void refreshFacts();
    void refreshApplications();
    QWidget *openWithSection();
    QWidget *buttonRow();

    InfoPanelModel *m_model;
    Hooks m_hooks;
    QVBoxLayout *m_layout = nullptr;
    QGridLayout *m_facts = nullptr;
    QWidget *m_exif = nullptr;
    QGridLayout *m_exifGrid = nullptr;
    QToolButton *m_openWith = nullptr;
    QLabel *m_typeNote = nullptr;
    QLabel *m_kind = nullptr;
    QLabel *m_openLabel = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace Browser::Ui
