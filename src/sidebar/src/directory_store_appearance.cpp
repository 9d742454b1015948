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

// Every appearance edit follows one order: a new icon file is complete on disk before
// any record names it, and a replaced file goes only after the tree that no longer
// names it has been saved. A failure at any step leaves the file on disk consistent.

std::optional<QString> DirectoryStore::writeIcon(const QString &imagePath, const QUuid &ownerId,
                                                 IconOwner owner)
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
        const QString message = owner == IconOwner::Category
                                    ? QStringLiteral("カテゴリアイコン画像の保存に失敗: %1")
                                    : QStringLiteral("アイコン画像の保存に失敗: %1");
        qCWarning(lcSidebar).noquote() << message.arg(file.errorString());
        return std::nullopt;
    }
    return name;
}

bool DirectoryStore::editDirectoryAppearance(const QUuid &directoryId,
                                             const std::function<void(RegisteredDirectory &)> &edit)
{
    RegisteredDirectory *found = findDirectory(directoryId);
    if (!found)
        return false;
    const std::optional<QString> before = found->customIconFile;
    const auto saved = change([&] { edit(*found); });
    const std::optional<QString> after = findDirectory(directoryId)->customIconFile;
    if (saved && before != after)
        removeIconFile(before);
    return true;
}

bool DirectoryStore::editCategoryAppearance(const QUuid &id,
                                            const std::function<void(SidebarCategory &)> &edit)
{
    SidebarCategory *found = category(id);
    if (!found)
        return false;
    const std::optional<QString> before = found->customIconFile;
    const auto saved = change([&] { edit(*found); });
    if (saved && before != category(id)->customIconFile)
        removeIconFile(before);
    return true;
}

void DirectoryStore::setTint(const QUuid &directoryId, std::optional<Core::SidebarTint> tint)
{
    editDirectoryAppearance(directoryId, [&](RegisteredDirectory &d) { d.tint = tint; });
}

void DirectoryStore::setSymbol(const QUuid &directoryId, std::optional<QString> symbolName)
{
    editDirectoryAppearance(directoryId, [&](RegisteredDirectory &d) {
        d.symbolName = symbolName;
        d.customIconFile.reset();
    });
}

bool DirectoryStore::setCustomIcon(const QString &imagePath, const QUuid &directoryId)
{
    if (!directory(directoryId))
        return false;
    const auto name = writeIcon(imagePath, directoryId, IconOwner::Directory);
    if (!name)
        return false;
    return editDirectoryAppearance(directoryId, [&](RegisteredDirectory &d) {
        d.customIconFile = name;
        d.symbolName.reset();
    });
}

void DirectoryStore::resetAppearance(const QUuid &directoryId)
{
    editDirectoryAppearance(directoryId, [](RegisteredDirectory &d) {
        d.tint.reset();
        d.symbolName.reset();
        d.customIconFile.reset();
    });
}

void DirectoryStore::setCategoryTint(const QUuid &id, std::optional<Core::SidebarTint> tint)
{
    editCategoryAppearance(id, [&](SidebarCategory &c) { c.tint = tint; });
}

void DirectoryStore::setCategorySymbol(const QUuid &id, std::optional<QString> symbolName)
{
    editCategoryAppearance(id, [&](SidebarCategory &c) {
        c.symbolName = symbolName;
        c.customIconFile.reset();
    });
}

bool DirectoryStore::setCategoryCustomIcon(const QUuid &id, const QString &imagePath)
{
    if (!category(id))
        return false;
    const auto name = writeIcon(imagePath, id, IconOwner::Category);
    if (!name)
        return false;
    return editCategoryAppearance(id, [&](SidebarCategory &c) {
        c.customIconFile = name;
        c.symbolName.reset();
    });
}

void DirectoryStore::resetCategoryAppearance(const QUuid &id)
{
    editCategoryAppearance(id, [](SidebarCategory &c) {
        c.tint.reset();
        c.symbolName.reset();
        c.customIconFile.reset();
    });
}

} // namespace Sidebar
