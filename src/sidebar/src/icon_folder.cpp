#include "sidebar/icon_folder.h"

#include "core/logging.h"
#include "core/uuid_text.h"
#include "sidebar/directories_file.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace Sidebar {
namespace {

constexpr int iconMaxDimension = 64;

} // namespace

QString IconFolder::filePath(const std::optional<QString> &iconFile) const
{
    if (!iconFile || !isPlainIconFileName(*iconFile))
        return {};
    return QDir(m_path).filePath(*iconFile);
}

std::optional<QString> IconFolder::write(const QString &imagePath, const QUuid &ownerId,
                                         Owner owner) const
{
    QImageReader reader(imagePath);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    const auto png = scaledPNGData(image, iconMaxDimension);
    if (!png)
        return std::nullopt;
    // A new name every time, so a new icon never overwrites the one still in use.
    const QString name = Core::uuidText(ownerId) + QLatin1Char('-') +
                         Core::uuidText(QUuid::createUuid()) + QStringLiteral(".png");
    QSaveFile file(QDir(m_path).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
        const QString message = owner == Owner::Category
                                    ? QStringLiteral("カテゴリアイコン画像の保存に失敗: %1")
                                    : QStringLiteral("アイコン画像の保存に失敗: %1");
        qCWarning(lcSidebar).noquote() << message.arg(file.errorString());
        return std::nullopt;
    }
    return name;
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
