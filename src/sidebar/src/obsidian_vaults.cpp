#include "sidebar/obsidian_vaults.h"

#include "platform/small_file.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>
#include <optional>

namespace Sidebar {

namespace {

// The list is a few kilobytes; anything far larger is not the notes application's.
constexpr qint64 maximumListSize = 4 * 1024 * 1024;
// People keep a handful of vaults. Each one listed costs a look at its folder, at every
// activation of the application, so only the newest of a longer list are looked at.
constexpr qsizetype shownVaultLimit = 100;

// Nothing when the content is not a vault list at all.
std::optional<QList<ObsidianVault>> vaultsIn(const QByteArray &content)
{
    const QJsonDocument document = QJsonDocument::fromJson(content);
    const QJsonValue vaults = document.object().value(QStringLiteral("vaults"));
    if (!document.isObject() || !vaults.isObject())
        return std::nullopt;
    QList<ObsidianVault> listed;
    const QJsonObject entries = vaults.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QJsonValue path = entry.value(QStringLiteral("path"));
        if (!it.value().isObject() || !path.isString())
            continue;
        const QJsonValue ts = entry.value(QStringLiteral("ts"));
        listed.append({it.key(), path.toString(), ts.isDouble() ? ts.toDouble() : 0.0});
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto &a, const auto &b) { return a.timestamp > b.timestamp; });
    listed.resize(std::min(listed.size(), shownVaultLimit));
    return listed;
}

void askAtOnce(const QString &, QObject *, std::function<void()> work, std::function<void()> done)
{
    work();
    done();
}

} // namespace

QList<ObsidianVault> loadVaults(const QStringList &candidateFiles)
{
    for (const QString &candidate : candidateFiles) {
        // The list is the notes application's: what stands there may be no regular file
        // (a FIFO would hold the window for ever) or far too large, and is passed over.
        const Platform::Result<QByteArray> content =
            Platform::readSmallFile(candidate, maximumListSize);
        if (!content)
            continue;
        // A list that does not decode may be a stale one left by another install.
        if (auto vaults = vaultsIn(*content))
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
                                         Core::PathPresence::Runner askDisk, QObject *parent)
    : QObject(parent), m_candidateFiles(std::move(candidateFiles)),
      m_isInstalled(std::move(isInstalled)),
      m_askDisk(askDisk ? std::move(askDisk) : Core::PathPresence::Runner(askAtOnce)),
      m_folders(new Core::PathPresence(m_askDisk, {}, this))
{
    // Queued: an answer may come while the list is being read again.
    connect(
        m_folders, &Core::PathPresence::changed, this, [this] { showPresent(); },
        Qt::QueuedConnection);
    reload();
}

void ObsidianVaultsStore::reload()
{
    if (m_candidateFiles.isEmpty())
        return;
    auto read = std::make_shared<std::optional<QList<ObsidianVault>>>();
    const quint64 reading = ++m_reading;
    m_askDisk(
        m_candidateFiles.first(), this,
        [read, files = m_candidateFiles] { read->emplace(loadVaults(files)); },
        [this, read, reading] {
            // Not read (its disk had too much waiting) or overtaken: the list shown stays.
            if (!*read || reading != m_reading)
                return;
            m_listed = std::move(**read);
            m_installedAnswer.reset();
            for (const ObsidianVault &vault : std::as_const(m_listed))
                m_folders->recheck(vault.path);
            showPresent();
        });
}

void ObsidianVaultsStore::showPresent()
{
    m_vaults.clear();
    for (const ObsidianVault &vault : std::as_const(m_listed)) {
        if (m_folders->mayBeFolder(vault.path))
            m_vaults.append(vault);
    }
    // Asking reads every application's desktop entry, off the main thread: only worth it
    // when there are vaults to show, and once a reading of the list, however many answers
    // about folders come. Until it answers the application counts as not installed.
    if (!m_vaults.isEmpty() && !m_installedAnswer && !m_askingInstalled && m_isInstalled) {
        m_askingInstalled = true;
        auto installed = std::make_shared<std::optional<bool>>();
        const quint64 reading = m_reading;
        m_askDisk(
            m_candidateFiles.first(), this,
            [installed, isInstalled = m_isInstalled] { installed->emplace(isInstalled()); },
            [this, installed, reading] {
                m_askingInstalled = false;
                // Not asked (its disk had too much waiting): the next reading asks again.
                if (!*installed || reading != m_reading)
                    return;
                m_installedAnswer = **installed;
                showPresent();
            });
        // Told once it answers (already, where it answered at once).
        if (m_askingInstalled || m_installedAnswer)
            return;
    }
    m_installed = !m_vaults.isEmpty() && m_installedAnswer.value_or(false);
    Q_EMIT changed();
}

} // namespace Sidebar
