/*
 * Unsets or trims the XDG base-directory variables so that only absolute paths remain in them.
 */
#include "platform/base_directories.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>

namespace Platform {

void ignoreRelativeBaseDirectories()
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const char *value = std::getenv(name);
        // An empty value is unset too, since its first byte is the terminator, not '/'.
        if (value && *value != '/')
            ::unsetenv(name);
    }
    for (const char *name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        const char *value = std::getenv(name);
        if (!value)
            continue;
        QList<QByteArray> absolute;
        // For "/usr/share::rel:/opt" only "/usr/share" and "/opt" are kept; the empty and relative
        // entries are dropped.
        for (const QByteArray &folder : QByteArray(value).split(':'))
            if (folder.startsWith('/'))
                absolute.append(folder);
        // An empty list means the standard folders, as an unset one does.
        if (absolute.isEmpty())
            ::unsetenv(name);
        else
            ::setenv(name, absolute.join(':').constData(), 1);
    }
}

} // namespace Platform
