/*
 * Turns GIO icon descriptions into Qt icons, calling GIO only through the loaded function table.
 * Themed icons are matched by trying their names in the current theme; file icons are matched by a
 * local path.
 */
#include "gio_icons.h"

#include <QFileInfo>

namespace Platform {

QIcon iconOfGIcon(const GioFunctions &g, GIcon *icon)
{
    if (g.isA(icon, g.g_themed_icon_get_type())) {
        const gchar *const *names =
            g.g_themed_icon_get_names(reinterpret_cast<GThemedIcon *>(icon));
        // The first name the theme knows wins; if none is known, the icon is null.
        for (int i = 0; names && names[i]; ++i) {
            const QIcon themed = QIcon::fromTheme(QString::fromUtf8(names[i]));
            if (!themed.isNull())
                return themed;
        }
        return {};
    }
    if (g.isA(icon, g.g_file_icon_get_type())) {
        // A file with no local path gives a null path, then an empty name, and so a null icon.
        char *path = g.g_file_get_path(g.g_file_icon_get_file(reinterpret_cast<GFileIcon *>(icon)));
        const QString file = path ? QString::fromUtf8(path) : QString();
        g_free(path);
        return QFileInfo(file).isFile() ? QIcon(file) : QIcon();
    }
    return {};
}

QIcon takeApplicationIcon(const GioFunctions &g, GAppInfo *info)
{
    if (!info)
        return {};
    GIcon *icon = g.g_app_info_get_icon(info); // owned by the application info
    QIcon result = icon ? iconOfGIcon(g, icon) : QIcon();
    // The icon belongs to the application info, so the info is released only after the icon has
    // been converted.
    g.g_object_unref(info);
    return result;
}

} // namespace Platform
