/*
 * Answers the desktop's questions about files and the programs that open them through GIO, reached
 * by gio(); when that is null, every query returns nothing, an empty list or a null icon. A file's
 * content type is settled first by its kind on disk and only then by GIO guessing from its name
 * and first bytes. Applications are looked up by desktop entry id through entry(), copied into
 * DesktopApplication values and released right after, so no GIO object outlives a call.
 */
#include "platform/applications.h"
#include "platform/path_codec.h"

#include "gio_icons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

// The content type of a special file, named by its kind; GIO's names.
std::optional<QString> specialType(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("inode/directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    // A regular file gets no type here, so contentType goes on to sniff its name and bytes.
    return std::nullopt;
}

// The first bytes of a regular file, for the content sniffing. Opened without waiting
// and checked on the descriptor, so a file swapped for a FIFO meanwhile is never read.
std::optional<QByteArray> head(const QByteArray &path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; O_NOCTTY keeps a terminal
    // device from becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    QByteArray bytes;
    // Anything that is no regular file yields an empty buffer rather than nullopt, so the guess
    // then rests on the name alone.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // GIO's own sniffing looks at no more than this.
        bytes.resize(4096);
        const ssize_t got = ::read(fd, bytes.data(), size_t(bytes.size()));
        // A failed read (-1) or an empty file leaves zero bytes; a short read keeps only what
        // arrived, e.g. 120 of 4096.
        bytes.resize(got > 0 ? qsizetype(got) : 0);
    }
    ::close(fd);
    // Nullopt comes only from a failed open, which makes contentType give no type at all.
    return bytes;
}

QByteArray fileName(const QByteArray &path)
{
    // For "/home/u/a.txt" the last slash is at 7, giving "a.txt"; a path with no slash comes back
    // whole.
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

DesktopApplication describe(const GioFunctions &g, GAppInfo *info)
{
    DesktopApplication app;
    // Each field stays empty when GIO gives no string for it.
    if (const char *id = g.g_app_info_get_id(info))
        app.id = QString::fromUtf8(id);
    if (const char *name = g.g_app_info_get_display_name(info))
        app.name = QString::fromUtf8(name);
    // Only desktop-entry infos have a file behind them; other GAppInfo kinds leave entryPath
    // empty.
    if (g.isA(info, g.g_desktop_app_info_get_type()))
        if (const char *file =
                g.g_desktop_app_info_get_filename(reinterpret_cast<GDesktopAppInfo *>(info)))
            app.entryPath = QString::fromUtf8(file);
    return app;
}

QList<DesktopApplication> describeAll(const GioFunctions &g, GList *infos, bool shownOnly)
{
    QList<DesktopApplication> apps;
    for (GList *item = infos; item; item = item->next) {
        auto *info = static_cast<GAppInfo *>(item->data);
        // With shownOnly, entries GIO says should not be shown are dropped; applicationsFor passes
        // false and keeps them.
        if (!shownOnly || g.g_app_info_should_show(info))
            apps.append(describe(g, info));
    }
    // Frees the list and unrefs every info in it, so callers hand over GIO's fresh list and must
    // not use it afterwards.
    g_list_free_full(infos, g.g_object_unref);
    return apps;
}

// The entry with the id, owned by the caller; null when there is none.
GAppInfo *entry(const GioFunctions &g, const QString &id)
{
    const QByteArray name = id.toUtf8();
    // Empty ids and ids holding a slash are refused before GIO is asked.
    if (name.isEmpty() || name.contains('/'))
        return nullptr;
    GDesktopAppInfo *info = g.g_desktop_app_info_new(name.constData());
    return reinterpret_cast<GAppInfo *>(info);
}

class DesktopApplications final : public Applications
{
public:
    std::optional<QString> contentType(const QString &path) override
    {
        const QByteArray encoded = PathCodec::encode(path);
        struct stat info
        {
        };
        // stat follows links, so a link is typed by its target; a dangling link or a missing file
        // gives no type.
        if (::stat(encoded.constData(), &info) != 0)
            return std::nullopt;
        if (const auto special = specialType(info.st_mode))
            return special;
        const auto bytes = head(encoded);
        if (!bytes)
            return std::nullopt;
        const GioFunctions *g = gio();
        if (!g)
            return std::nullopt;
        const QByteArray name = fileName(encoded);
        // The uncertain flag is not asked for, so a weak guess is returned like a sure one.
        gchar *type = g->g_content_type_guess(name.constData(),
                                              reinterpret_cast<const guchar *>(bytes->constData()),
                                              gsize(bytes->size()), nullptr);
        std::optional<QString> result;
        if (type) {
            // On this desktop a content type is a MIME type already; the conversion
            // keeps that true wherever GIO says otherwise.
            gchar *mime = g->g_content_type_get_mime_type(type);
            // When GIO gives no MIME type, the content type itself is returned.
            result = QString::fromUtf8(mime ? mime : type);
            g_free(mime);
        }
        g_free(type);
        return result;
    }

    QList<DesktopApplication> applicationsFor(const QString &contentType) override
    {
        const GioFunctions *g = gio();
        if (!g)
            return {};
        const QByteArray type = contentType.toUtf8();
        return describeAll(*g, g->g_app_info_get_all_for_type(type.constData()), false);
    }

    std::optional<DesktopApplication> defaultFor(const QString &contentType) override
    {
        const GioFunctions *g = gio();
        if (!g)
            return std::nullopt;
        const QByteArray type = contentType.toUtf8();
        // FALSE: the default handler need not support URIs.
        GAppInfo *info = g->g_app_info_get_default_for_type(type.constData(), FALSE);
        if (!info)
            return std::nullopt;
        // describe copies every string into QStrings, so the info can be released at once.
        DesktopApplication app = describe(*g, info);
        g->g_object_unref(info);
        return app;
    }

    QList<DesktopApplication> allApplications() override
    {
        const GioFunctions *g = gio();
        return g ? describeAll(*g, g->g_app_info_get_all(), true) : QList<DesktopApplication>();
    }

    std::optional<QString> setDefault(const QString &applicationId,
                                      const QString &contentType) override
    {
        const GioFunctions *g = gio();
        GAppInfo *info = g ? entry(*g, applicationId) : nullptr;
        // Without GIO the same message comes back as for an unknown id; success is the empty
        // optional.
        if (!info)
            return QStringLiteral("No application “%1”.").arg(applicationId);
        const QByteArray type = contentType.toUtf8();
        GError *error = nullptr;
        std::optional<QString> failure;
        // GIO's own message is used when it gives one, otherwise a generic "failed".
        if (!g->g_app_info_set_as_default_for_type(info, type.constData(), &error))
            failure = error ? QString::fromUtf8(error->message) : QStringLiteral("failed");
        g_clear_error(&error);
        g->g_object_unref(info);
        return failure;
    }

    bool launch(const QString &applicationId, const QStringList &paths) override
    {
        const GioFunctions *g = gio();
        GAppInfo *info = g ? entry(*g, applicationId) : nullptr;
        if (!info)
            return false;
        GList *files = nullptr;
        for (const QString &path : paths)
            files =
                g_list_append(files, g->g_file_new_for_path(PathCodec::encode(path).constData()));
        GError *error = nullptr;
        // GIO starts the program of the entry's Exec line with the files as its
        // arguments; no shell reads them.
        const bool launched = g->g_app_info_launch(info, files, nullptr, &error);
        g_clear_error(&error);
        // The GFiles and the entry are released whether or not the launch succeeded.
        g_list_free_full(files, g->g_object_unref);
        g->g_object_unref(info);
        return launched;
    }

    QIcon icon(const QString &applicationId) override
    {
        const GioFunctions *g = gio();
        // The entry, possibly null for an unknown id, is handed on as it is.
        return g ? takeApplicationIcon(*g, entry(*g, applicationId)) : QIcon();
    }
};

} // namespace

std::unique_ptr<Applications> makeDesktopApplications()
{
    return std::make_unique<DesktopApplications>();
}

} // namespace Platform
