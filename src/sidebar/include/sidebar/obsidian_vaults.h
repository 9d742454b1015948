#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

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
// that can be read and decodes as a vault list. Vaults whose folder exists, newest
// first; an empty list when no file gives one.
QList<ObsidianVault> loadVaults(const QStringList &candidateFiles);
// Where the notes application keeps its list: under $XDG_CONFIG_HOME, then in the
// Flatpak and snap installs' own folders.
QStringList obsidianConfigFiles(const QString &homePath, const QString &configHome);

// The vaults and whether the notes application is installed (asked only when there are
// vaults: without any, the answer shows nowhere), read again when the window is first
// shown and whenever the application becomes active. Made once by the application and
// handed to every window.
class ObsidianVaultsStore : public QObject
{
    Q_OBJECT
public:
    using IsInstalled = std::function<bool()>;

    ObsidianVaultsStore(QStringList candidateFiles, IsInstalled isInstalled,
                        QObject *parent = nullptr);

    const QList<ObsidianVault> &vaults() const { return m_vaults; }
    bool isObsidianInstalled() const { return m_installed; }
    void reload();

Q_SIGNALS:
    void changed();

private:
    QStringList m_candidateFiles;
    IsInstalled m_isInstalled;
    QList<ObsidianVault> m_vaults;
    bool m_installed = false;
};

} // namespace Sidebar
