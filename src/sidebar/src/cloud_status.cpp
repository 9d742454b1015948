/*
 * Finds the cloud folders under a home folder and names them for the Cloud section. `locations`
 * checks one fixed drive folder and each visible subfolder of Library/CloudStorage, then sorts the
 * results by display name. `findLocations` runs that scan through the given runner and hands the
 * list to a callback. `download` and `evict` post the files-changed notification to the center.
 */
#include "sidebar/cloud_status.h"

#include "core/notification_center.h"
#include "core/notification_names.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace Sidebar::CloudStatus {

QString providerName(const QString &prefix)
{
    // Only this one prefix is spelled differently; every other prefix is shown as it stands.
    if (prefix == QLatin1String("GoogleDrive"))
        return QStringLiteral("Google Drive");
    return prefix;
}

QString displayNameForProviderFolder(const QString &folderName)
{
    // Only the first dash splits. Example: "Acme-work" gives provider "Acme" and account "work";
    // "A-b-c" gives account "b-c"; "Acme" and "Acme-" both give plain "Acme".
    const qsizetype dash = folderName.indexOf(QLatin1Char('-'));
    const QString provider = providerName(dash < 0 ? folderName : folderName.left(dash));
    const QString account = dash < 0 ? QString() : folderName.mid(dash + 1);
    if (account.isEmpty())
        return provider;
    return provider + QChar(0xFF08) + account + QChar(0xFF09);
}

QList<CloudLocation> locations(const QString &homePath)
{
    QList<CloudLocation> found;
    const QDir home(homePath);
    const QString drive =
        home.filePath(QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs"));
    if (QFileInfo::exists(drive))
        found.append({drive, drive, QStringLiteral("iCloud Drive"), QStringLiteral("icloud")});
    const QDir storage(home.filePath(QStringLiteral("Library/CloudStorage")));
    const QFileInfoList entries = storage.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Hidden folders and plain files in the storage folder are skipped.
        if (!entry.isDir() || entry.isHidden())
            continue;
        // The folder's path fills both of the first two fields.
        found.append({entry.filePath(), entry.filePath(),
                      displayNameForProviderFolder(entry.fileName()),
                      QStringLiteral("arrow.triangle.2.circlepath.icloud")});
    }
    // Names in the order a person sorts them: case aside, numbers by value.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so entries whose names compare equal keep the order they were found in. The drive
    // folder is sorted with the rest, not kept first. With numeric mode, "Acme 2" comes before
    // "Acme 10".
    std::stable_sort(found.begin(), found.end(), [&](const auto &a, const auto &b) {
        return collator.compare(a.displayName, b.displayName) < 0;
    });
    return found;
}

void findLocations(const Runner &run, QObject *context, const QString &homePath,
                   std::function<void(const QList<CloudLocation> &)> found)
{
    // Both closures share this one list: the first fills it, the second passes it to `found`. The
    // shared pointer keeps it alive for whichever closure runs last.
    auto result = std::make_shared<QList<CloudLocation>>();
    run(
        homePath, context, [result, homePath] { *result = locations(homePath); },
        [result, found = std::move(found)] { found(*result); });
}

void download(Core::NotificationCenter &center, const QStringList &)
{
    center.post(Core::Names::tessalineFilesChanged);
}

void evict(Core::NotificationCenter &center, const QStringList &)
{
    center.post(Core::Names::tessalineFilesChanged);
}

} // namespace Sidebar::CloudStatus
