#include <gio/gio.h>

#include "platform/workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QSet>

namespace Platform {
namespace {

class DesktopWorkspace final : public Workspace
{
public:
    bool openUrl(const QUrl &url) override
    {
        if (!url.isValid())
            return false;
        // GIO picks the handler by the link's scheme or the file's content type; an
        // executable file opens in its handler (for example an editor), never runs.
        GError *error = nullptr;
        const bool launched =
            g_app_info_launch_default_for_uri(url.toEncoded().constData(), nullptr, &error);
        g_clear_error(&error);
        return launched;
    }

    void reveal(const QStringList &paths) override
    {
        if (paths.isEmpty())
            return;
        QStringList uris;
        for (const QString &path : paths)
            uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << uris << QString();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
        QSet<QString> folders;
        for (const QString &path : paths)
            folders.insert(QFileInfo(path).absolutePath());
        for (const QString &folder : folders)
            openUrl(QUrl::fromLocalFile(folder));
    }

    QIcon iconForPath(const QString &path) override
    {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return m_provider.icon(QAbstractFileIconProvider::File);
        return m_provider.icon(info);
    }

private:
    QFileIconProvider m_provider;
};

Workspace *s_installed = nullptr;

} // namespace

Workspace &workspace()
{
    static DesktopWorkspace desktop;
    return s_installed ? *s_installed : desktop;
}

void setWorkspace(Workspace *workspace)
{
    s_installed = workspace;
}

} // namespace Platform
