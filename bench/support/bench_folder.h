#pragma once

// Folders of many small files for the benchmarks that list them.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace Bench {

// `count` files with assorted extensions, every third one holding a few bytes.
inline void fillFolder(const QString &folder, int count)
{
    const char *extensions[] = {".txt", ".jpg", ".pdf", ".md", ".cpp", "", ".tar.gz", ".png"};
    for (int i = 0; i < count; ++i) {
        const QByteArray name =
            QFile::encodeName(folder) + "/file-" + QByteArray::number(i) + extensions[i % 8];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (i % 3 == 0)
                (void)::write(fd, name.constData(), size_t(name.size()));
            ::close(fd);
        }
    }
}

} // namespace Bench
