#pragma once

#include "core/picture_reader.h"
#include "core/registered_directory.h"

#include <QImage>
#include <QString>
#include <QUuid>

#include <optional>

namespace Platform {
class FileSystem;
}

namespace Sidebar {

// The "Icons" folder beside the sidebar's file: the custom icons of folders and
// categories, each a PNG under a name of its own. Names read from the file are used only
// when they are plain file names, so a crafted file never reaches outside the folder. The
// folder is shared with another program, and pictures are read only from regular files
// and within a budget of pixels and memory, so that neither a FIFO nor a planted picture
// holds the window. Owned by the directory store; pictures are read through the
// application's file system, which outlives it.
class IconFolder
{
public:
    enum class Owner
    {
        Directory,
        Category
    };

    IconFolder(Platform::FileSystem &fileSystem, const QString &path)
        : m_fileSystem(&fileSystem), m_path(path)
    {
    }

    QString path() const { return m_path; }
    // The path inside the folder for a custom icon name, or an empty text for a name
    // that is not a plain file name.
    QString filePath(const std::optional<QString> &iconFile) const;
    // The image scaled to at most 64 pixels, written whole under a new name; none when
    // the image cannot be read or written. It reads a file the user chose and waits for
    // the disk: call it off the main thread.
    std::optional<QString> write(const QString &imagePath, const QUuid &ownerId, Owner owner) const;
    // The icon at `path` (a path filePath gave) fitted into `edge` pixels; none when it is
    // no regular file or no picture within the budget of an icon.
    std::optional<QImage> readIcon(const QString &path, int edge) const;
    void remove(const std::optional<QString> &iconFile) const;
    // The icon files of the folder and every folder below it.
    void removeAll(const Core::RegisteredDirectory &directory) const;

private:
    std::optional<QImage> readPicture(const QString &path, const Core::PictureBudget &budget) const;

    // A pointer, not a reference: the folder is copied to the worker that writes an icon.
    Platform::FileSystem *m_fileSystem;
    QString m_path;
};

} // namespace Sidebar
