/*
 * Turns the sidebar's categories and registered folders into an indented JSON array and back, and
 * does the upkeep on loaded data. It renames retired symbol names, gives fresh ids to duplicates,
 * scales icon images to PNG data and checks icon file names. Encoding writes each record with its
 * children, recursively. Decoding goes through one Reader, and its first fault makes the whole
 * decode return nullopt. Migration and id renewal report whether they changed anything.
 */
#include "sidebar/directories_file.h"

#include "core/uuid_text.h"

#include <QBuffer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <cmath>

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

void putOptional(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    // An unset value leaves the key out. The Reader reads a missing key as "not set", so the round
    // trip keeps the value unset.
    if (value)
        object.insert(QLatin1String(key), *value);
}

// The tint and icon fields that directories and categories share.
template <typename Item> void putAppearance(QJsonObject &object, const Item &item)
{
    // The tint is stored by its name, not as a number.
    if (item.tint)
        object.insert(QLatin1String("tint"), Core::sidebarTintName(*item.tint));
    putOptional(object, "symbolName", item.symbolName);
    putOptional(object, "customIconFile", item.customIconFile);
}

QJsonObject encodeDirectory(const RegisteredDirectory &directory)
{
    QJsonObject object;
    object.insert(QLatin1String("id"), Core::uuidText(directory.id));
    object.insert(QLatin1String("path"), directory.path);
    QJsonArray children;
    for (const auto &child : directory.children)
        children.append(encodeDirectory(child));
    // The children array is written even when it is empty. The optional fields are left out
    // instead.
    object.insert(QLatin1String("children"), children);
    putOptional(object, "displayName", directory.displayName);
    putAppearance(object, directory);
    return object;
}

QJsonObject encodeCategory(const SidebarCategory &category)
{
    QJsonObject object;
    object.insert(QLatin1String("id"), Core::uuidText(category.id));
    object.insert(QLatin1String("name"), category.name);
    QJsonArray directories;
    for (const auto &directory : category.directories)
        directories.append(encodeDirectory(directory));
    object.insert(QLatin1String("directories"), directories);
    putAppearance(object, category);
    return object;
}

// Reads records field by field. The file is read all or nothing, so the first fault
// marks the whole document malformed and the partial records are thrown away.
class Reader
{
public:
    bool ok() const { return m_ok; }

    QString requiredText(const QJsonObject &object, const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        // A missing key and a non-text value both fault. The empty string returned in that case is
        // never kept, because the decode then fails.
        if (!value.isString())
            return fault<QString>();
        return value.toString();
    }

    // Absent and null both mean "not set".
    std::optional<QString> optionalText(const QJsonObject &object, const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            return fault<std::optional<QString>>();
        return value.toString();
    }

    QUuid requiredId(const QJsonObject &object)
    {
        const auto id = Core::parseUuidText(requiredText(object, "id"));
        // A missing, non-text or unparseable id faults. For a missing id, requiredText has already
        // faulted, and faulting twice does no harm because m_ok only ever goes from true to false.
        return id ? *id : fault<QUuid>();
    }

    std::optional<Core::SidebarTint> optionalTint(const QJsonObject &object)
    {
        const auto name = optionalText(object, "tint");
        if (!name)
            return std::nullopt;
        const auto tint = Core::sidebarTintFromName(*name);
        // An unknown tint name is a fault, not a dropped field, so the whole file fails to load.
        return tint ? tint : fault<std::optional<Core::SidebarTint>>();
    }

    QJsonArray optionalArray(const QJsonObject &object, const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return {};
        // Present but not an array is a fault. The empty array returned then lets the caller's
        // loop run zero times.
        return value.isArray() ? value.toArray() : fault<QJsonArray>();
    }

    QJsonObject asObject(const QJsonValue &value)
    {
        // A non-object yields an empty object. Reading a record from it then faults again on the
        // missing id.
        return value.isObject() ? value.toObject() : fault<QJsonObject>();
    }

    RegisteredDirectory directory(const QJsonObject &object)
    {
        RegisteredDirectory directory;
        directory.id = requiredId(object);
        directory.path = requiredText(object, "path");
        for (const QJsonValue child : optionalArray(object, "children")) {
            // Checked before each child, so a fault in this record's own id or path, or in an
            // earlier child, stops the descent. Anything read after a fault is thrown away anyway.
            if (!m_ok)
                break;
            // `this->` is needed because the local variable named `directory` hides the method.
            directory.children.append(this->directory(asObject(child)));
        }
        directory.displayName = optionalText(object, "displayName");
        readAppearance(object, directory);
        return directory;
    }

    SidebarCategory category(const QJsonObject &object)
    {
        SidebarCategory category;
        category.id = requiredId(object);
        category.name = requiredText(object, "name");
        for (const QJsonValue entry : optionalArray(object, "directories")) {
            // Same early stop as for children: no more folders are read once anything has faulted.
            if (!m_ok)
                break;
            category.directories.append(directory(asObject(entry)));
        }
        readAppearance(object, category);
        return category;
    }

private:
    // The tint and icon fields that directories and categories share.
    template <typename Item> void readAppearance(const QJsonObject &object, Item &item)
    {
        item.tint = optionalTint(object);
        item.symbolName = optionalText(object, "symbolName");
        item.customIconFile = optionalText(object, "customIconFile");
    }

    // Marks the document bad but returns a default value, so reading can carry on to the end of
    // the record. Callers decide by checking ok().
    template <typename T> T fault()
    {
        m_ok = false;
        return T{};
    }

    bool m_ok = true;
};

template <typename Record, typename Decode>
std::optional<QList<Record>> decodeArray(const QByteArray &json, Decode decode)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Bad JSON, or a top level that is not an array, yields nullopt. An empty array yields an
    // empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    Reader reader;
    QList<Record> records;
    for (const QJsonValue value : document.array()) {
        records.append(decode(reader, reader.asObject(value)));
        // Checked after each record, so one bad record discards those already read.
        if (!reader.ok())
            return std::nullopt;
    }
    return records;
}

const QHash<QString, QString> &symbolRenames()
{
    // Built once, on first use. Several old names may map to one new name. No new name is itself a
    // key, so a second migration pass changes nothing.
    static const QHash<QString, QString> renames = [] {
        const char *pairs[][2] = {
            {"folder", "folder.fill"},
            {"folder.badge.person.crop", "folder.fill.badge.person.crop"},
            {"tray", "tray.fill"},
            {"doc.text", "doc.fill"},
            {"photo", "photo.fill"},
            {"film", "film.fill"},
            {"hammer", "hammer.fill"},
            {"chart.bar", "chart.bar.fill"},
            {"creditcard", "creditcard.fill"},
            {"cart", "cart.fill"},
            {"star", "star.fill"},
            {"heart", "heart.fill"},
            {"flag", "flag.fill"},
            {"bolt", "bolt.fill"},
            {"house", "house.fill"},
            {"building.2", "building.2.fill"},
            {"globe", "globe.americas.fill"},
            {"yensign", "dollarsign"},
            {"yensign.circle.fill", "dollarsign"},
            {"yensign.square.fill", "dollarsign"},
        };
        QHash<QString, QString> table;
        for (const auto &pair : pairs)
            table.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
        return table;
    }();
    return renames;
}

bool migrateSymbol(std::optional<QString> &symbol)
{
    if (!symbol)
        return false;
    // Example: "star" becomes "star.fill" and the call returns true. "star.fill" is not a key, so
    // it stays as it is and the call returns false.
    const auto found = symbolRenames().constFind(*symbol);
    if (found == symbolRenames().constEnd())
        return false;
    symbol = *found;
    return true;
}

bool migrateDirectories(QList<RegisteredDirectory> &directories)
{
    bool changed = false;
    for (auto &directory : directories) {
        // `|=` is used rather than `||` so every entry and child is visited even after an earlier
        // change.
        changed |= migrateSymbol(directory.symbolName);
        changed |= migrateDirectories(directory.children);
    }
    return changed;
}

bool renewIn(QList<RegisteredDirectory> &directories, QSet<QUuid> &seen)
{
    bool changed = false;
    for (auto &directory : directories) {
        // In depth-first order, parent before children, the first holder of an id keeps it. Each
        // later one gets a fresh id. Example: a child sharing its parent's id gets the new one.
        if (seen.contains(directory.id)) {
            directory.id = QUuid::createUuid();
            changed = true;
        }
        seen.insert(directory.id);
        changed |= renewIn(directory.children, seen);
    }
    return changed;
}

} // namespace

bool renewDuplicateIds(QList<SidebarCategory> &categories)
{
    bool changed = false;
    QSet<QUuid> categoryIds;
    QSet<QUuid> folderIds;
    // Category ids and folder ids are checked in separate sets, so a category may share an id with
    // a folder. The folder set spans all categories, so folder ids end up unique across the whole
    // sidebar.
    for (auto &category : categories) {
        if (categoryIds.contains(category.id)) {
            category.id = QUuid::createUuid();
            changed = true;
        }
        categoryIds.insert(category.id);
        changed |= renewIn(category.directories, folderIds);
    }
    return changed;
}

bool renewDuplicateIds(QList<RegisteredDirectory> &directories)
{
    // For a flat list of folders, such as one read by decodeFlatDirectories. Ids are compared only
    // within that list.
    QSet<QUuid> seen;
    return renewIn(directories, seen);
}

SidebarCategory SidebarCategory::make(const QString &categoryName)
{
    SidebarCategory category;
    // Each call gets a fresh id, no folders and no tint or icon.
    category.id = QUuid::createUuid();
    category.name = categoryName;
    return category;
}

QByteArray encodeCategories(const QList<SidebarCategory> &categories)
{
    QJsonArray array;
    for (const auto &category : categories)
        array.append(encodeCategory(category));
    // QJsonObject keeps its keys sorted, so the indented form has them in order.
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

std::optional<QList<SidebarCategory>> decodeCategories(const QByteArray &json)
{
    return decodeArray<SidebarCategory>(
        json, [](Reader &reader, const QJsonObject &object) { return reader.category(object); });
}

std::optional<QList<RegisteredDirectory>> decodeFlatDirectories(const QByteArray &json)
{
    return decodeArray<RegisteredDirectory>(
        json, [](Reader &reader, const QJsonObject &object) { return reader.directory(object); });
}

bool migrateSymbolNames(QList<SidebarCategory> &categories)
{
    bool changed = false;
    for (auto &category : categories) {
        changed |= migrateSymbol(category.symbolName);
        // Only symbol names are renamed. Custom icon files and tints are left as they are.
        changed |= migrateDirectories(category.directories);
    }
    return changed;
}

std::optional<QByteArray> scaledPNGData(const QImage &image, int maxDimension)
{
    const int width = image.width();
    const int height = image.height();
    // An image with no pixels, or a limit of zero or less, gives nullopt.
    if (width <= 0 || height <= 0 || maxDimension <= 0)
        return std::nullopt;
    // Capped at 1, so images are only ever shrunk. Example: 1024×512 with a limit of 256 gives a
    // scale of 0.25, so 256×128.
    const double scale = std::min(double(maxDimension) / std::max(width, height), 1.0);
    // Halves round away from zero, and no side shrinks to nothing.
    const int targetWidth = std::max(int(std::lround(width * scale)), 1);
    // Example: 1000×1 with a limit of 100 gives a height of lround(0.1) = 0, which is raised to 1.
    const int targetHeight = std::max(int(std::lround(height * scale)), 1);
    // Both sides come from one scale, so ignoring the aspect ratio here does not distort the image
    // beyond rounding.
    const QImage scaled =
        image.convertToFormat(QImage::Format_ARGB32)
            .scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    // A buffer that fails to open, or a failed PNG save, gives nullopt rather than partial data.
    if (!buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

bool isPlainIconFileName(const QString &name)
{
    // Accepts only a single name with no slash. It rejects "." and any "..", including inside
    // names such as "a..b", as well as NUL characters and the empty string.
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(u'\0'));
}

} // namespace Sidebar
