#include "sidebar/obsidian_vaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace Sidebar {

namespace {

// The list is a few kilobytes; anything far larger is not the notes application's.
constexpr qint64 maximumListSize = 4 * 1024 * 1024;

// Nothing when the content is not a vault list at all.
std::optional<QList<ObsidianVault>> vaultsIn(const QByteArray &content)
{
    const QJsonDocument document = QJsonDocument::fromJson(content);
    const QJsonValue vaults = document.object().value(QStringLiteral("vaults"));
    if (!document.isObject() || !vaults.isObject())
        return std::nullopt;
    QList<ObsidianVault> result;
    const QJsonObject entries = vaults.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QJsonValue path = entry.value(QStringLiteral("path"));
        if (!it.value().isObject() || !path.isString() || !QFileInfo(path.toString()).isDir())
            continue;
        const QJsonValue ts = entry.value(QStringLiteral("ts"));
        result.append({it.key(), path.toString(), ts.isDouble() ? ts.toDouble() : 0.0});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const auto &a, const auto &b) { return a.timestamp > b.timestamp; });
    return result;
}

} // namespace

QList<ObsidianVault> loadVaults(const QStringList &candidateFiles)
{
    for (const QString &candidate : candidateFiles) {
        QFile file(candidate);
        if (!QFileInfo(candidate).isFile() || file.size() > maximumListSize ||
            !file.open(QIODevice::ReadOnly))
            continue;
        // A list that does not decode may be a stale one left by another install.
        if (auto vaults = vaultsIn(file.readAll()))
            return *vaults;
    }
    return {};
}

QStringList obsidianConfigFiles(const QString &homePath, const QString &configHome)
{
    const QString name = QStringLiteral("obsidian/obsidian.json");
    const QDir home(homePath);
    const QString config =
        configHome.isEmpty() ? home.filePath(QStringLiteral(".config")) : configHome;
    return {QDir(config).filePath(name),
            home.filePath(QStringLiteral(".var/app/md.obsidian.Obsidian/config/") + name),
            home.filePath(QStringLiteral("snap/obsidian/current/.config/") + name)};
}

ObsidianVaultsStore::ObsidianVaultsStore(QStringList candidateFiles, IsInstalled isInstalled,
                                         QObject *parent)
    : QObject(parent), m_candidateFiles(std::move(candidateFiles)),
      m_isInstalled(std::move(isInstalled))
{
    reload();
}

void ObsidianVaultsStore::reload()
{
    m_vaults = loadVaults(m_candidateFiles);
    // Asking reads every application's desktop entry, at start and at every activation:
    // only worth it when there are vaults to show.
    m_installed = !m_vaults.isEmpty() && m_isInstalled && m_isInstalled();
    Q_EMIT changed();
}

} // namespace Sidebar
