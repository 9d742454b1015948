#pragma once

#include "core/path_presence.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Sidebar {

// One notebook vault of the notes application, as its own vault list names it.
struct ObsidianVault
{
    QString id;
    QString path;
    double timestamp = 0;

    bool operator==(const ObsidianVault &) const = default;
};

// Reads the notes application's vault list, read only: the first of the given files
// that can be read and decodes as a vault list. The newest vaults first (at most a
// hundred); an empty list when no file gives one.
QList<ObsidianVault> loadVaults(const QStringList &candidateFiles);
// Where the notes application keeps its list: under $XDG_CONFIG_HOME, then in the
// Flatpak and snap installs' own folders.
QStringList obsidianConfigFiles(const QString &homePath, const QString &configHome);

// The vaults whose folder is there and whether the notes application is installed
// (asked only when there are vaults: without any, the answer shows nowhere), read
// again when the window is first shown and whenever the application becomes active.
// The list itself and whether a vault's folder is there are asked off the main thread
// through `askDisk` (the list's folder or a vault may lie on a mount that no longer
// answers): the list shown stays until a newer one is read, and a vault not answered
// yet is shown. Without `askDisk` both are asked at once. Made once by the application and
// handed to every window.
class ObsidianVaultsStore : public QObject
{
    Q_OBJECT
public:
    using IsInstalled = std::function<bool()>;

    ObsidianVaultsStore(QStringList candidateFiles, IsInstalled isInstalled,
                        Core::PathPresence::Runner askDisk = {}, QObject *parent = nullptr);

    const QList<ObsidianVault> &vaults() const { return m_vaults; }
    bool isObsidianInstalled() const { return m_installed; }
    void reload();

Q_SIGNALS:
    void changed();

private:
    void showPresent();

    QStringList m_candidateFiles;
    IsInstalled m_isInstalled;
    Core::PathPresence::Runner m_askDisk;
    Core::PathPresence *m_folders;
    // Which reading of the list is the newest: an older one that answers late is dropped.
    quint64 m_reading = 0;
    QList<ObsidianVault> m_listed;
    QList<ObsidianVault> m_vaults;
    bool m_installed = false;
    std::optional<bool> m_installedAnswer; // asked since the list was last read
    bool m_askingInstalled = false;
};

} // namespace Sidebar
