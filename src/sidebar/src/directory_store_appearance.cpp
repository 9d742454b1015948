#include "sidebar/directory_store.h"

#include "core/logging.h"
#include "core/uuid_text.h"
#include "sidebar/directories_file.h"

#include <QDir>
#include <QImageReader>
#include <QSaveFile>

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

constexpr int iconMaxDimension = 64;

} // namespace

std::optional<QString> DirectoryStore::writeIcon(const QString &imagePath, const QUuid &ownerId)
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
    QSaveFile file(QDir(m_iconsDir).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
        qCWarning(lcSidebar).noquote()
            << QStringLiteral("アイコン画像の保存に失敗: %1").arg(file.errorString());
        return std::nullopt;
    }
    return name;
}

void DirectoryStore::setTint(const QUuid &directoryId, std::optional<Core::SidebarTint> tint)
{
    updateDirectory(directoryId, [&](RegisteredDirectory &d) { d.tint = tint; });
}

void DirectoryStore::setSymbol(const QUuid &directoryId, std::optional<QString> symbolName)
{
    if (const auto found = directory(directoryId))
        removeIconFile(found->customIconFile);
    updateDirectory(directoryId, [&](RegisteredDirectory &d) {
        d.symbolName = symbolName;
        d.customIconFile.reset();
    });
}

bool DirectoryStore::setCustomIcon(const QString &imagePath, const QUuid &directoryId)
{
    const auto found = directory(directoryId);
    if (!found)
        return false;
    const auto name = writeIcon(imagePath, directoryId);
    if (!name)
        return false;
    removeIconFile(found->customIconFile);
    return updateDirectory(directoryId, [&](RegisteredDirectory &d) {
        d.customIconFile = name;
        d.symbolName.reset();
    });
}

void DirectoryStore::resetAppearance(const QUuid &directoryId)
{
    if (const auto found = directory(directoryId))
        removeIconFile(found->customIconFile);
    updateDirectory(directoryId, [](RegisteredDirectory &d) {
        d.tint.reset();
        d.symbolName.reset();
        d.customIconFile.reset();
    });
}

void DirectoryStore::setCategoryTint(const QUuid &id, std::optional<Core::SidebarTint> tint)
{
    if (SidebarCategory *found = category(id)) {
        found->tint = tint;
        saveAndAnnounce();
    }
}

void DirectoryStore::setCategorySymbol(const QUuid &id, std::optional<QString> symbolName)
{
    if (SidebarCategory *found = category(id)) {
        removeIconFile(found->customIconFile);
        found->symbolName = std::move(symbolName);
        found->customIconFile.reset();
        saveAndAnnounce();
    }
}

bool DirectoryStore::setCategoryCustomIcon(const QUuid &id, const QString &imagePath)
{
    if (!category(id))
        return false;
    const auto name = writeIcon(imagePath, id);
    if (!name)
        return false;
    SidebarCategory *found = category(id);
    removeIconFile(found->customIconFile);
    found->customIconFile = name;
    found->symbolName.reset();
    saveAndAnnounce();
    return true;
}

void DirectoryStore::resetCategoryAppearance(const QUuid &id)
{
    if (SidebarCategory *found = category(id)) {
        removeIconFile(found->customIconFile);
        found->tint.reset();
        found->symbolName.reset();
        found->customIconFile.reset();
        saveAndAnnounce();
    }
}

} // namespace Sidebar
