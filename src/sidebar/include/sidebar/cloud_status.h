#pragma once

#include "core/disk_questions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace Core {
class NotificationCenter;
}

namespace Sidebar {

// One folder through which cloud storage reaches this computer, as the Cloud section
// lists it.
struct CloudLocation
{
    QString id; // the folder's path
    QString path;
    QString displayName;
    QString symbol;

    bool operator==(const CloudLocation &) const = default;
};

// Finding and naming the cloud folders below the home folder: the drive folder under
// "Library/Mobile Documents/com~apple~CloudDocs" and each provider folder directly
// inside "Library/CloudStorage". On Linux these are normally absent, so the section
// does not show. Never fails; what cannot be read is left out.
namespace CloudStatus {

// Reads the disk: the home folder may lie on a network mount that stopped answering,
// so a view asks through findLocations.
QList<CloudLocation> locations(const QString &homePath);
// Asks the disk about a path off the main thread (on the threads of its device), then
// answers on the main thread.
using Runner = Core::DiskQuestionRunner;
// Finds the locations with `run`, then hands them to `found` on the main thread unless
// `context` went meanwhile.
void findLocations(const Runner &run, QObject *context, const QString &homePath,
                   std::function<void(const QList<CloudLocation> &)> found);
// "OneDrive-Personal" shows as "OneDrive（Personal）"; a name without an account shows
// the provider alone.
QString displayNameForProviderFolder(const QString &folderName);
QString providerName(const QString &prefix);
// The desktop keeps no placeholders for cloud items, so there is nothing to download or
// evict; every browser is still told, on `center`, to read its folder again.
void download(Core::NotificationCenter &center, const QStringList &paths);
void evict(Core::NotificationCenter &center, const QStringList &paths);

} // namespace CloudStatus

} // namespace Sidebar
