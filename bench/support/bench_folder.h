#pragma once

// Folders of many small files for the benchmarks that list them.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace Bench {

// Writes a file that did not exist before; a name already taken is left as it is.
inline void writeNewFile(const QByteArray &path, QByteArrayView bytes = {})
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (!bytes.isEmpty())
        (void)!::write(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
}

// `count` files with assorted extensions, every third one holding a few bytes.
inline void fillFolder(const QString &folder, int count)
{
    const char *extensions[] = {".txt", ".jpg", ".pdf", ".md", ".cpp", "", ".tar.gz", ".png"};
    for (int i = 0; i < count; ++i) {
        const QByteArray name =
            QFile::encodeName(folder) + "/file-" + QByteArray::number(i) + extensions[i % 8];
        writeNewFile(name, i % 3 == 0 ? QByteArrayView(name) : QByteArrayView());
    }
}

} // namespace Bench
