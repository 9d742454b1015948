#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace Core {

// A counted text's entry in a table file is an object of its forms keyed by plural
// category, {"one": "{0} Objekt", "other": "{0} Objekte"}. Loaded, each form is kept
// under pluralFormKey(key, category), and the key itself holds the "other" form.
using TranslationTable = QHash<QString, QString>;

QString pluralFormKey(const QString &key, const QString &category);

// The number of texts a loaded table translates, a counted text once.
qsizetype translatedTextCount(const TranslationTable &table);

// Whether "Resources/Localizations" below the current working folder is searched. A
// development build does, so that edited tables show without a rebuild; a release
// build never does, so that what it shows cannot depend on where it was started.
enum class WorkingFolderTables
{
    Ignored,
    Searched
};

// Searched in development builds (built with VELMORA_WORKING_FOLDER_TABLES), else
// ignored.
WorkingFolderTables defaultWorkingFolderTables();

// The folders searched for the translation tables, in order: the tables bundled into
// the program (":/Localizations"), then, when searched, "Resources/Localizations"
// below the current working folder, then the installed share folder beside the
// executable. The first folder whose file can be read and decoded wins; tables are
// never merged.
QStringList translationFolders(WorkingFolderTables workingFolder = defaultWorkingFolderTables());

// Tests point the search at their own folders; an empty list restores the default.
void setTranslationFolders(const QStringList &folders);

// The table of one language code ("de", "pt-BR"): the entries with a non-empty
// translation, or none when no folder holds a readable JSON object whose values are
// strings or objects of strings (the forms of a counted text).
std::optional<TranslationTable> loadTranslations(const QString &code);
std::optional<TranslationTable> loadTranslations(const QString &code, const QStringList &folders);

// The translation of `key` in each table of the languages `codes` that has one, each
// table read from the first folder that holds it. Only the key's own line is decoded,
// not the whole table, so that asking is quick enough for the start-up.
QStringList translationsInEveryTable(const QString &key, const QStringList &codes);
QStringList translationsInEveryTable(const QString &key, const QStringList &codes,
                                     const QStringList &folders);

// The number of entries of "_source.json" (every English text of the program), 0
// without a readable file. Read once per process.
int sourceEntryCount();
int countSourceEntries(const QStringList &folders);

// How complete a table is, in whole percent; none when there is nothing to measure
// against (no source entries), so no meaningless figure is shown.
std::optional<int> translationCompleteness(int translatedEntries, int sourceEntries);

} // namespace Core
