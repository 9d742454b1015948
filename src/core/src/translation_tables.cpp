#include "core/translation_tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace Core {
namespace {

QStringList &overriddenFolders()
{
    static QStringList folders;
    return folders;
}

// Reads one file as a JSON object whose values are all strings; none when the file
// cannot be read or is not of that shape.
std::optional<QJsonObject> readStringObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
    }
    return object;
}

std::optional<QJsonObject> firstReadable(const QString &fileName, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (auto object = readStringObject(folder + QLatin1Char('/') + fileName))
            return object;
    }
    return std::nullopt;
}

} // namespace

WorkingFolderTables defaultWorkingFolderTables()
{
#ifdef VELMORA_WORKING_FOLDER_TABLES
    return WorkingFolderTables::Searched;
#else
    return WorkingFolderTables::Ignored;
#endif
}

QStringList translationFolders(WorkingFolderTables workingFolder)
{
    if (!overriddenFolders().isEmpty())
        return overriddenFolders();
    QStringList folders{QStringLiteral(":/Localizations")};
    if (workingFolder == WorkingFolderTables::Searched)
        folders.append(QDir::currentPath() + QStringLiteral("/Resources/Localizations"));
    if (QCoreApplication::instance()) {
        folders.append(QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                       QStringLiteral("/../share/velmora/localizations")));
    }
    return folders;
}

void setTranslationFolders(const QStringList &folders)
{
    overriddenFolders() = folders;
}

std::optional<TranslationTable> loadTranslations(const QString &code)
{
    return loadTranslations(code, translationFolders());
}

std::optional<TranslationTable> loadTranslations(const QString &code, const QStringList &folders)
{
    const auto object = firstReadable(code + QStringLiteral(".json"), folders);
    if (!object)
        return std::nullopt;
    TranslationTable table;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const QString translation = it.value().toString();
        if (!translation.isEmpty())
            table.insert(it.key().normalized(QString::NormalizationForm_C), translation);
    }
    return table;
}

int sourceEntryCount()
{
    static const int count = countSourceEntries(translationFolders());
    return count;
}

int countSourceEntries(const QStringList &folders)
{
    const auto object = firstReadable(QStringLiteral("_source.json"), folders);
    return object ? int(object->size()) : 0;
}

std::optional<int> translationCompleteness(int translatedEntries, int sourceEntries)
{
    if (sourceEntries <= 0)
        return std::nullopt;
    return int(qint64(translatedEntries) * 100 / sourceEntries);
}

} // namespace Core
