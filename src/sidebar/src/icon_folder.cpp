#include "sidebar/icon_folder.h"

#include "core/logging.h"
#include "core/uuid_text.h"
#include "platform/file_system.h"
#include "sidebar/directories_file.h"

#include "platform/private_file.h"

#include <QDir>
#include <QFile>

#include <limits>
#include <memory>

namespace Sidebar {
namespace {

constexpr int iconMaxDimension = 64;
// A picture chosen for an icon is read at up to four times the icon's size, with the
// budget of a thumbnail; an icon of the folder is one of those pictures, at 64 pixels.
constexpr int chosenPictureEdge = 4 * iconMaxDimension;
constexpr qint64 chosenPictureBudget = qint64(64) << 20;
constexpr qint64 iconBudget = qint64(1) << 20;

} // namespace

// The picture in the regular file at `path`; anything else there is refused without
// being waited on.
std::optional<QImage> IconFolder::readPicture(const QString &path,
                                              const Core::PictureBudget &budget) const
{
    const std::unique_ptr<QFile> file = Platform::openRegularQFile(*m_fileSystem, path);
    if (!file)
        return std::nullopt;
    Core::Result<QImage> image = Core::readPicture(*file, budget);
    return image ? std::optional(std::move(*image)) : std::nullopt;
}

QString IconFolder::filePath(const std::optional<QString> &iconFile) const
{
    if (!iconFile || !isPlainIconFileName(*iconFile))
        return {};
    return QDir(m_path).filePath(*iconFile);
}

std::optional<QString> IconFolder::write(const QString &imagePath, const QUuid &ownerId,
                                         Owner owner) const
{
    const std::optional<QImage> image = readPicture(
        imagePath, {chosenPictureEdge, std::numeric_limits<qint64>::max(), chosenPictureBudget});
    if (!image)
        return std::nullopt;
    const auto png = scaledPNGData(*image, iconMaxDimension);
    if (!png)
        return std::nullopt;
    // A new name every time, so a new icon never overwrites the one still in use.
    const QString name = Core::uuidText(ownerId) + QLatin1Char('-') +
                         Core::uuidText(QUuid::createUuid()) + QStringLiteral(".png");
    const auto written = Platform::writePrivateFile(m_path, name, *png);
    if (!written) {
        const QString message = owner == Owner::Category
                                    ? QStringLiteral("カテゴリアイコン画像の保存に失敗: %1")
                                    : QStringLiteral("アイコン画像の保存に失敗: %1");
        qCWarning(lcSidebar).noquote() << message.arg(written.error().message);
        return std::nullopt;
    }
    return name;
}

std::optional<QImage> IconFolder::readIcon(const QString &path, int edge) const
{
    return readPicture(path, {edge, std::numeric_limits<qint64>::max(), iconBudget});
}

void IconFolder::remove(const std::optional<QString> &iconFile) const
{
    const QString path = filePath(iconFile);
    if (!path.isEmpty())
        QFile::remove(path);
}

void IconFolder::removeAll(const Core::RegisteredDirectory &directory) const
{
    remove(directory.customIconFile);
    for (const auto &child : directory.children)
        removeAll(child);
}

} // namespace Sidebar
