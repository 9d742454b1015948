#include "partial_item.h"

#include "core/file_ops.h"

#include "file_tree.h"
#include "platform/file_system.h"
#include "platform/native_file.h"
#include "platform/path_codec.h"

#include <QRandomGenerator>

#include <cerrno>

namespace Core {

namespace {

// A few tries at the free name: another program may take each one just before the
// rename, and then the next is looked for.
constexpr int publishAttempts = 100;

QString hiddenName(const QString &name)
{
    return QLatin1Char('.') + name + QStringLiteral(".part-") +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

Result<PartialItem> PartialItem::create(Platform::FileSystem &fileSystem, const QString &folder,
                                        const QString &name, Kind kind)
{
    QString real;
    if (const int error = fileSystem.realPath(folder, real))
        return failFromErrno(QStringLiteral("Could not reach the folder"), error);
    for (int attempt = 0; attempt < publishAttempts; ++attempt) {
        const QString base = real.endsWith(QLatin1Char('/')) ? real : QString(real + u'/');
        const QString path = base + hiddenName(name);
        const QByteArray bytes = Platform::PathCodec::encode(path);
        int fd = -1;
        int error = 0;
        if (kind == Kind::File) {
            fd = Platform::createNewFile(bytes.constData(), 0666);
            error = fd < 0 ? -fd : 0;
        } else {
            error = fileSystem.makeDirectory(path, 0777);
        }
        if (error == EEXIST)
            continue;
        if (error)
            return failFromErrno(QStringLiteral("Could not create the new item"), error);
        return PartialItem(fileSystem, real, name, path, kind, fd);
    }
    return failFromErrno(QStringLiteral("Could not create the new item"), EEXIST);
}

PartialItem::PartialItem(Platform::FileSystem &fileSystem, QString folder, QString name,
                         QString path, Kind kind, int fd)
    : m_fileSystem(&fileSystem), m_folder(std::move(folder)), m_name(std::move(name)),
      m_path(std::move(path)), m_kind(kind), m_fd(fd)
{
}

PartialItem::PartialItem(PartialItem &&other) noexcept
    : m_fileSystem(other.m_fileSystem), m_folder(std::move(other.m_folder)),
      m_name(std::move(other.m_name)), m_path(std::move(other.m_path)), m_kind(other.m_kind),
      m_fd(other.m_fd)
{
    other.m_path.clear();
    other.m_fd = -1;
}

PartialItem::~PartialItem()
{
    discard();
}

void PartialItem::discard()
{
    if (m_fd >= 0)
        Platform::closeFile(m_fd);
    m_fd = -1;
    if (!m_path.isEmpty())
        (void)FileTree::removeTree(*m_fileSystem, m_path);
    m_path.clear();
}

Result<QString> PartialItem::publish()
{
    if (const int error = m_fd >= 0 ? Platform::closeFile(m_fd) : 0) {
        m_fd = -1;
        return failFromErrno(QStringLiteral("Could not write the new item"), error);
    }
    m_fd = -1;
    for (int attempt = 0; attempt < publishAttempts; ++attempt) {
        const QString target = uniquePath(*m_fileSystem, m_name, m_folder);
        const int error = m_fileSystem->renameNoReplace(m_path, target);
        if (error == EEXIST)
            continue;
        if (error)
            return failFromErrno(QStringLiteral("Could not name the new item"), error);
        m_path.clear();
        return target;
    }
    return failFromErrno(QStringLiteral("Could not name the new item"), EEXIST);
}

} // namespace Core
