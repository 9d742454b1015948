#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// A private temporary folder that tests fill with files, folders and links, removed
// when the object goes away. Relative paths are taken below the root.
class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const;

    // Each returns the absolute path it made; parent folders are created as needed.
    QString file(const QString &relative, const QByteArray &content = {});
    QString folder(const QString &relative);
    QString symlink(const QString &relative, const QString &target);

    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

// The permission bits of the entry at `path` (a link itself, not its target), or -1
// when there is none.
int modeOf(const QString &path);

} // namespace TestSupport
