#pragma once

#include "core/result.h"

#include <QString>

namespace Platform {
class FileSystem;
}

namespace Core {

// A new file or folder while it is being written (an archive, an expanded folder, a
// converted image): a hidden entry beside where it will go, created exclusively, removed
// again unless it is published whole. Publishing renames it to the free form of its
// name without ever replacing an item, so nobody meets half an archive or half an
// expanded folder under the final name, and nothing is ever written over.
class PartialItem
{
public:
    enum class Kind
    {
        File,
        Folder
    };

    static Result<PartialItem> create(Platform::FileSystem &fileSystem, const QString &folder,
                                      const QString &name, Kind kind);
    PartialItem(PartialItem &&other) noexcept;
    PartialItem &operator=(PartialItem &&) = delete;
    ~PartialItem();

    // The open file (for a file) or -1.
    int fd() const { return m_fd; }
    // The hidden path, with every link on the way to it resolved.
    const QString &path() const { return m_path; }
    // Renames it to the free form of its name in its folder; returns the new path.
    Result<QString> publish();

private:
    PartialItem(Platform::FileSystem &fileSystem, QString folder, QString name, QString path,
                Kind kind, int fd);
    void discard();

    Platform::FileSystem *m_fileSystem;
    QString m_folder;
    QString m_name;
    QString m_path;
    Kind m_kind;
    int m_fd;
};

} // namespace Core
