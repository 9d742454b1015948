#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <optional>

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

// What is wrong with one table measured against the source texts; empty when nothing.
QStringList tableFaults(const QJsonObject &table, const QJsonObject &source)
{
    QStringList faults;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString key = it.key();
        const QString value = it.value().toString();
        if (!source.contains(key))
            faults.append(QStringLiteral("\"%1\" is not a text of the program").arg(key));
        else if (value.trimmed().isEmpty())
            faults.append(QStringLiteral("\"%1\" has an empty translation").arg(key));
        else if (placeholders(value) != placeholders(key))
            faults.append(
                QStringLiteral("\"%1\" has the placeholders %2 instead of %3")
                    .arg(key, placeholders(value).join(u' '), placeholders(key).join(u' ')));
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
}

void TestTranslationTableFiles::faultsOfATable()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, fault);
    const QJsonObject source{{u"Copy"_qs, u""_qs},
                             {u"Copy {0} Items"_qs, u""_qs},
                             {u"Move {0} to {1}"_qs, u""_qs},
                             {u"Use {files}"_qs, u""_qs}};
    const QStringList faults = tableFaults(QJsonObject{{key, value}}, source);
    if (fault.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    } else {
        QCOMPARE(faults.size(), 1);
        QVERIFY2(faults.first().contains(fault), qPrintable(faults.first()));
    }
}

// Every "<code>.json" beside "_source.json" is checked, whichever exist; none is fine.
void TestTranslationTableFiles::everyTableMatchesTheSourceTexts()
{
    const QDir folder(tablesFolder());
    const ReadTable source = readTable(folder.filePath(QStringLiteral("_source.json")));
    QVERIFY2(source.error.isEmpty(), qPrintable(u"_source.json "_qs + source.error));
    QVERIFY(!source.entries.isEmpty());

    QStringList faults;
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        if (name == u"_source.json")
            continue;
        const ReadTable table = readTable(folder.filePath(name));
        if (!table.error.isEmpty()) {
            faults.append(name + u' ' + table.error);
            continue;
        }
        for (const QString &fault : tableFaults(table.entries, source.entries))
            faults.append(name + u": " + fault);
        qInfo("%s: %lld of %lld texts (%lld %%)", qPrintable(name), qlonglong(table.entries.size()),
              qlonglong(source.entries.size()),
              qlonglong(table.entries.size() * 100 / source.entries.size()));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

VEL_TEST_MAIN_CORE(TestTranslationTableFiles)
#include "test_translation_table_files.moc"
