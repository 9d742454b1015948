#pragma once

#include "platform/volumes.h"

#include <QList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace Core {
class UserDefaults;
}

namespace Platform {
class Sound;
}

namespace Window::Ui {

// The sidebar's "Locations": the mounted volumes under a header that collapses them.
// A click shows a volume's root folder in the active tab; a volume that can be ejected
// has an eject button, and every volume a context menu to reveal it in the desktop's
// file manager and, where possible, to eject it. The list follows mounts and unmounts;
// with no volume the section shows nothing at all.
class VolumesSection : public QWidget
{
    Q_OBJECT
public:
    VolumesSection(Platform::Volumes &volumes, Core::UserDefaults &defaults, Platform::Sound &sound,
                   QWidget *parent = nullptr);

    // Asks for the volumes anew; the section shows none until first asked, since asking
    // may load the desktop's volume services.
    void refresh();
    const QList<Platform::Volume> &shownVolumes() const { return m_volumes; }
    void eject(const QString &rootPath);

Q_SIGNALS:
    void openRequested(const QString &rootPath);
    // "Reveal in File Manager" was chosen for the volume.
    void revealRequested(const QString &rootPath);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildRows();
    QWidget *makeRow(const Platform::Volume &volume);
    void showContextMenu(const Platform::Volume &volume, const QPoint &globalPos);
    bool isCollapsed() const;

    Platform::Volumes &m_source;
    Core::UserDefaults &m_defaults;
    Platform::Sound &m_sound;
    QList<Platform::Volume> m_volumes;
    QToolButton *m_header;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
};

} // namespace Window::Ui
