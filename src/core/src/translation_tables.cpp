/*
 * Loads a language's translation table from the first search folder whose <code>.json parses as an
 * object of strings or of string forms. Each counted text becomes one entry per form, and its
 * "other" form is also stored under the plain key. The search folders come from translationFolders
 * unless setTranslationFolders has set a non-empty list, which then wins everywhere, including in
 * sourceEntryCount's first call. translationsInEveryTable scans raw file lines instead of parsing
 * whole tables. The completeness helpers compare a table's plain entry count with that of
 * _source.json.
 */
#include "core/translation_tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace Core {
namespace {

// A non-empty list set here replaces the computed folders; setting an empty list brings the
// computed ones back.
QStringList &overriddenFolders()
{
    static QStringList folders;
    return folders;
}

// The separator between a counted text's key and the name of one of its forms: a
// control character that no text of the program holds.
constexpr QChar formSeparator = u'\x1f';

// An empty object passes, since all_of over no forms is true.
bool isStringOrForms(const QJsonValue &value)
{
    if (value.isString())
        return true;
    if (!value.isObject())
        return false;
    const QJsonObject forms = value.toObject();
    return std::all_of(forms.begin(), forms.end(),
                       [](const QJsonValue &form) { return form.isString(); });
}

// Reads one file as a JSON object whose values are all strings or objects of strings;
// none when the file cannot be read or is not of that shape.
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
        if (!isStringOrForms(it.value()))
            return std::nullopt;
    }
    return object;
}

// A file that exists but is malformed in an earlier folder does not end the search; the next
// folder's copy is tried.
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

// The list's order is the search order: built-in resources first, then the working folder's copy
// when searched, then the folder beside the installed program. That last folder is added only once
// a QCoreApplication exists, because applicationDirPath needs one.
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
        // Keys are stored in composed form, so a lookup by an NFC key matches whatever form the
        // file used; form names are not normalized.
        const QString key = it.key().normalized(QString::NormalizationForm_C);
        if (it.value().isObject()) {
            const QJsonObject forms = it.value().toObject();
            for (auto form = forms.begin(); form != forms.end(); ++form) {
                // Empty forms are skipped, so a missing translation leaves no entry rather than an
                // empty text.
                if (!form.value().toString().isEmpty())
                    table.insert(pluralFormKey(key, form.key()), form.value().toString());
            }
            // The "other" form also answers under the plain key, so a lookup that knows no
            // category still finds a text.
            const QString other = forms.value(QStringLiteral("other")).toString();
            if (!other.isEmpty())
                table.insert(key, other);
            continue;
        }
        const QString translation = it.value().toString();
        if (!translation.isEmpty())
            table.insert(key, translation);
    }
    return table;
}

QStringList translationsInEveryTable(const QString &key, const QStringList &codes)
{
    return translationsInEveryTable(key, codes, translationFolders());
}

// The needle is the key encoded as a JSON string and followed by a colon, as a compactly written
// entry begins: the key a"b gives "a\"b": so the escaping matches the file's own.
QStringList translationsInEveryTable(const QString &key, const QStringList &codes,
                                     const QStringList &folders)
{
    // Tables keep one entry a line, so the key's line is the entry; it is decoded as a
    // JSON object of its own, and anything else found there (a counted text's forms, a
    // line broken otherwise) gives nothing.
    const QByteArray needle =
        QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).chopped(1).mid(1) + ':';
    QStringList found;
    for (const QString &code : codes) {
        // Only the first folder whose file opens is used for each code, even when the key is
        // absent there; a code without the entry adds nothing, so the result can be shorter than
        // codes.
        for (const QString &folder : folders) {
            QFile file(folder + QLatin1Char('/') + code + QStringLiteral(".json"));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray table = file.readAll();
            for (qsizetype at = table.indexOf(needle); at >= 0;
                 at = table.indexOf(needle, at + 1)) {
                // lastIndexOf gives -1 on the file's first line, so begin is 0 there.
                const qsizetype begin = table.lastIndexOf('\n', at) + 1;
                if (!table.sliced(begin, at - begin).trimmed().isEmpty())
                    continue; // the key's text inside another entry
                const qsizetype end = table.indexOf('\n', at);
                // With no newline after the key, the rest of the file is taken as the line.
                QByteArray line = table.mid(at, end < 0 ? -1 : end - at).trimmed();
                if (line.endsWith(','))
                    line.chop(1);
                // Wrapping the line in braces makes a one-member object; a forms object's opening
                // brace leaves it unbalanced, so the parse fails and the value is undefined.
                const QJsonValue value =
                    QJsonDocument::fromJson('{' + line + '}').object().value(key);
                if (value.isString() && !value.toString().isEmpty())
                    found.append(value.toString());
                // Only the first match that starts a line is decoded, whatever it yields.
                break;
            }
            break;
        }
    }
    return found;
}

// For example, key Files with category one gives Files, U+001F, one; the separator keeps form
// entries apart from plain keys.
QString pluralFormKey(const QString &key, const QString &category)
{
    return key + formSeparator + category;
}

qsizetype translatedTextCount(const TranslationTable &table)
{
    // Form entries hold the separator, so each counted text is counted once, through its "other"
    // entry, and not at all without one.
    return std::count_if(table.keyBegin(), table.keyEnd(),
                         [](const QString &key) { return !key.contains(formSeparator); });
}

int sourceEntryCount()
{
    // Computed once per process from the folders of the first call; later calls to
    // setTranslationFolders do not change it.
    static const int count = countSourceEntries(translationFolders());
    return count;
}

int countSourceEntries(const QStringList &folders)
{
    const auto object = firstReadable(QStringLiteral("_source.json"), folders);
    // Zero when no folder holds a readable _source.json, and translationCompleteness then gives
    // none.
    return object ? int(object->size()) : 0;
}

std::optional<int> translationCompleteness(int translatedEntries, int sourceEntries)
{
    if (sourceEntries <= 0)
        return std::nullopt;
    // The product is taken in 64 bits so a large count times 100 cannot overflow int; the division
    // truncates, so 7 of 9 gives 77.
    return int(qint64(translatedEntries) * 100 / sourceEntries);
}

} // namespace Core
