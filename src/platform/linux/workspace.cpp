#include "platform/workspace.h"
#include "platform/path_codec.h"

#include "gio_library.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QSet>

namespace Platform {
namespace {

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool launchDefaultFor(const char *uri)
{
    // GIO picks the handler by the link's scheme or the file's content type; an
    // executable file opens in its handler (for example an editor), never runs.
    const GioFunctions *g = gio();
    if (!g)
        return false;
    GError *error = nullptr;
    const bool launched = g->g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_clear_error(&error);
    return launched;
}

class DesktopWorkspace final : public Workspace
{
public:
    bool openUrl(const QUrl &url) override
    {
        return url.isValid() && launchDefaultFor(url.toEncoded().constData());
    }

    bool openPath(const QString &path) override
    {
        if (path.isEmpty())
            return false;
        const GioFunctions *g = gio();
        if (!g)
            return false;
        GFile *file = g->g_file_new_for_path(PathCodec::encode(path).constData());
        gchar *uri = g->g_file_get_uri(file);
        const bool launched = launchDefaultFor(uri);
        g_free(uri);
        g->g_object_unref(file);
        return launched;
    }

    void reveal(const QStringList &paths) override
    {
        if (paths.isEmpty())
            return;
        QStringList uris;
        for (const QString &path : paths)
            uris.append(PathCodec::fileUrl(path).toString(QUrl::FullyEncoded));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << uris << QString();
        // Not waited for: the file manager may be this program itself, which answers
        // only once control is back in its event loop.
        auto *answer =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 3000));
        QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer,
                         [this, paths](QDBusPendingCallWatcher *finished) {
                             finished->deleteLater();
                             if (finished->isError())
                                 openFolders(paths);
                         });
    }

    QIcon iconFor(const QString &path, bool isFolder) override
    {
        if (isFolder)
            return m_provider.icon(QAbstractFileIconProvider::Folder);
        // By the name alone: the provider's own lookup of a file reads its first bytes.
        const QMimeType type = m_types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        return icon.isNull() ? m_provider.icon(QAbstractFileIconProvider::File) : icon;
    }

private:
    // Without a file manager on the bus, the items' folders open with the folder
    // handler instead.
    void openFolders(const QStringList &paths)
    {
        QSet<QString> folders;
        for (const QString &path : paths)
            folders.insert(folderOf(path));
        for (const QString &folder : folders)
            openPath(folder);
    }

    QFileIconProvider m_provider;
    QMimeDatabase m_types;
};

} // namespace

std::unique_ptr<Workspace> makeDesktopWorkspace()
{
    return std::make_unique<DesktopWorkspace>();
}

} // namespace Platform
