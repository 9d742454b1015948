#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTest>

#include <optional>
#include <utility>

namespace {

// The folder of the tables in the source tree, which is what gets bundled.
QString tablesFolder()
{
    return qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/resources/localizations");
}

// A file decoded as a JSON object whose values are all strings, or the reason it is not.
struct ReadTable
{
    QJsonObject entries;
    QString error;
};

ReadTable readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot be read")};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {{}, QStringLiteral("is not valid JSON: ") + parseError.errorString()};
    if (!document.isObject())
        return {{}, QStringLiteral("is not a JSON object")};
    const QJsonObject entries = document.object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.value().isString())
            return {{}, QStringLiteral("has a value that is not a string at \"%1\"").arg(it.key())};
    }
    return {entries, {}};
}

// The placeholders "{0}", "{1}", ... of a text and the command tokens such as "{files}",
// sorted, each as often as it occurs: all are kept as they are in a translation.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\{[0-9A-Za-z_]+\\}"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    return found;
}

// Whether a whole word of an English text is the glossary's term, also in its plural.
bool hasTerm(const QString &english, const QString &term)
{
    const QRegularExpression word(u"\\b"_qs + QRegularExpression::escape(term) + u"s?\\b"_qs,
                                  QRegularExpression::CaseInsensitiveOption);
    return word.match(english).hasMatch();
}

// What is wrong with one table measured against the source texts and the language's
// glossary (English term to the language's word); empty when nothing.
QStringList tableFaults(const QJsonObject &table, const QJsonObject &source,
                        const QJsonObject &glossary = {})
{
    QStringList faults;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString key = it.key();
        const QString value = it.value().toString();
        if (!source.contains(key)) {
            faults.append(QStringLiteral("\"%1\" is not a text of the program").arg(key));
            continue;
        }
        if (value.trimmed().isEmpty()) {
            faults.append(QStringLiteral("\"%1\" has an empty translation").arg(key));
            continue;
        }
        if (placeholders(value) != placeholders(key)) {
            faults.append(
                QStringLiteral("\"%1\" has the placeholders %2 instead of %3")
                    .arg(key, placeholders(value).join(u' '), placeholders(key).join(u' ')));
            continue;
        }
        for (auto term = glossary.begin(); term != glossary.end(); ++term) {
            const QString word = term.value().toString();
            const bool ownWord = word.compare(term.key(), Qt::CaseInsensitive) != 0;
            if (key.compare(term.key(), Qt::CaseInsensitive) == 0 &&
                value.compare(word, Qt::CaseInsensitive) != 0) {
                faults.append(QStringLiteral("\"%1\" is \"%2\" instead of the glossary's \"%3\"")
                                  .arg(key, value, word));
            } else if (ownWord && value == key && hasTerm(key, term.key())) {
                faults.append(QStringLiteral("\"%1\" is left in English although \"%2\" is \"%3\"")
                                  .arg(key, term.key(), word));
            }
        }
    }
    return faults;
}

} // namespace

class TestTranslationTableFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void faultsOfATable_data();
    void faultsOfATable();
    void everyTableMatchesTheSourceTexts();
};

void TestTranslationTableFiles::faultsOfATable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fault");

    QTest::newRow("good") << u"Copy {0} Items"_qs << u"{0} Elemente kopieren"_qs << QString();
    QTest::newRow("order of placeholders may change")
        << u"Move {0} to {1}"_qs << u"{1} へ {0} を移動"_qs << QString();
    QTest::newRow("unknown key") << u"Nonexistent"_qs << u"x"_qs << u"not a text"_qs;
    QTest::newRow("empty") << u"Copy"_qs << u""_qs << u"empty translation"_qs;
    QTest::newRow("blank") << u"Copy"_qs << u"  "_qs << u"empty translation"_qs;
    QTest::newRow("placeholder lost")
        << u"Copy {0} Items"_qs << u"Elemente kopieren"_qs << u"placeholders"_qs;
    QTest::newRow("placeholder added") << u"Copy"_qs << u"{0} kopieren"_qs << u"placeholders"_qs;
    QTest::newRow("placeholder renumbered")
        << u"Copy {0} Items"_qs << u"{1} Elemente kopieren"_qs << u"placeholders"_qs;
    QTest::newRow("command token translated")
        << u"Use {files}"_qs << u"{Dateien} verwenden"_qs << u"placeholders"_qs;
    QTest::newRow("placeholder doubled")
        << u"Copy {0} Items"_qs << u"{0} {0} kopieren"_qs << u"placeholders"_qs;
    QTest::newRow("term left in English")
        << u"Empty Trash"_qs << u"Empty Trash"_qs << u"left in English"_qs;
    QTest::newRow("plural of a term left in English")
        << u"Close Tabs"_qs << u"Close Tabs"_qs << u"left in English"_qs;
    QTest::newRow("same as English without a glossary term")
        << u"Video"_qs << u"Video"_qs << QString();
    QTest::newRow("a term the language shares with English")
        << u"Open Terminal"_qs << u"Terminal öffnen"_qs << QString();
    QTest::newRow("shared term left as it is") << u"Terminal"_qs << u"Terminal"_qs << QString();
    QTest::newRow("a term inside another word is no term")
        << u"Trashcan"_qs << u"Trashcan"_qs << QString();
    QTest::newRow("the glossary's word in another case")
        << u"Copy"_qs << u"kopieren"_qs << QString();
    QTest::newRow("a term's own text differs from the glossary")
        << u"Copy"_qs << u"Duplizieren"_qs << u"instead of the glossary"_qs;
}

void TestTranslationTableFiles::faultsOfATable()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, fault);
    const QJsonObject source{{u"Copy"_qs, u""_qs},
                             {u"Copy {0} Items"_qs, u""_qs},
                             {u"Move {0} to {1}"_qs, u""_qs},
                             {u"Use {files}"_qs, u""_qs},
                             {u"Empty Trash"_qs, u""_qs},
                             {u"Close Tabs"_qs, u""_qs},
                             {u"Video"_qs, u""_qs},
                             {u"Open Terminal"_qs, u""_qs},
                             {u"Terminal"_qs, u""_qs},
                             {u"Trashcan"_qs, u""_qs}};
    const QJsonObject glossary{{u"Copy"_qs, u"Kopieren"_qs},
                               {u"Trash"_qs, u"Papierkorb"_qs},
                               {u"Tab"_qs, u"Reiter"_qs},
                               {u"Terminal"_qs, u"Terminal"_qs},
                               {u"Move"_qs, u"Verschieben"_qs}};
    const QStringList faults = tableFaults(QJsonObject{{key, value}}, source, glossary);
    if (fault.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    } else {
        QCOMPARE(faults.size(), 1);
        QVERIFY2(faults.first().contains(fault), qPrintable(faults.first()));
    }
}

// Every "<code>.json" beside "_source.json" is checked, whichever exist; none is fine. Files
// whose names begin with "_" are no tables. Each table is read against its language's
// glossary, which names every language's word for the terms the tables repeat.
void TestTranslationTableFiles::everyTableMatchesTheSourceTexts()
{
    const QDir folder(tablesFolder());
    const ReadTable source = readTable(folder.filePath(QStringLiteral("_source.json")));
    QVERIFY2(source.error.isEmpty(), qPrintable(u"_source.json "_qs + source.error));
    QVERIFY(!source.entries.isEmpty());

    QFile glossaryFile(folder.filePath(QStringLiteral("_glossary.json")));
    QVERIFY2(glossaryFile.open(QIODevice::ReadOnly), "_glossary.json cannot be read");
    const QJsonObject glossaries = QJsonDocument::fromJson(glossaryFile.readAll()).object();
    QVERIFY2(!glossaries.isEmpty(), "_glossary.json is not an object of languages");

    QStringList faults;
    QStringList terms;
    for (auto it = glossaries.begin(); it != glossaries.end(); ++it)
        terms += it.value().toObject().keys();
    terms.removeDuplicates();
    for (auto it = glossaries.begin(); it != glossaries.end(); ++it) {
        const QJsonObject glossary = it.value().toObject();
        for (const QString &term : std::as_const(terms)) {
            if (glossary.value(term).toString().trimmed().isEmpty())
                faults.append(u"_glossary.json: "_qs + it.key() + u" has no word for \""_qs + term +
                              u'"');
        }
    }

    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        if (name.startsWith(u'_'))
            continue;
        const ReadTable table = readTable(folder.filePath(name));
        if (!table.error.isEmpty()) {
            faults.append(name + u' ' + table.error);
            continue;
        }
        const QString language = name.chopped(5);
        if (!glossaries.contains(language))
            faults.append(name + u": the glossary has no words for this language"_qs);
        const QJsonObject glossary = glossaries.value(language).toObject();
        for (const QString &fault : tableFaults(table.entries, source.entries, glossary))
            faults.append(name + u": " + fault);
        qInfo("%s: %lld of %lld texts (%lld %%)", qPrintable(name), qlonglong(table.entries.size()),
              qlonglong(source.entries.size()),
              qlonglong(table.entries.size() * 100 / source.entries.size()));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

VEL_TEST_MAIN_CORE(TestTranslationTableFiles)
#include "test_translation_table_files.moc"
