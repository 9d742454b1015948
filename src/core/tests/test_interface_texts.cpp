// Texts around the translated ones: Qt's own texts, numbers in the language's digits,
// file-type descriptions, and names, paths and sizes kept in their own order inside
// right-to-left text.

#include "core/byte_count.h"
#include "core/file_item.h"
#include "core/file_metadata.h"
#include "core/isolated_text.h"
#include "core/locale_settings.h"
#include "core/mime_comment.h"
#include "core/number_text.h"
#include "core/qt_translations.h"
#include "core/translation_tables.h"

#include "platform/fake_extended_attributes.h"
#include "platform/fake_file_system.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QCoreApplication>
#include <QMimeDatabase>

using namespace Core;
using namespace Qt::StringLiterals;

namespace {

// The key name Qt shows for the Delete key in a menu's shortcut column.
QString deleteKeyName()
{
    return QCoreApplication::translate("QShortcut", "Del");
}

} // namespace

class TestInterfaceTexts : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestSupport::TempSettings> m_settings;

    void applyLanguage(AppLanguage language)
    {
        LocaleSettings(m_settings->defaults, [] { return QStringList{}; }).apply(language);
    }

private Q_SLOTS:
    void init();
    void cleanup();
    void qtTextsFollowTheLanguage();
    void isolating_data();
    void isolating();
    void rightToLeftAndMarkupInOutsideText();
    void outsideTextStaysOnItsLine_data();
    void outsideTextStaysOnItsLine();
    void namesShowWhatTheyHold_data();
    void namesShowWhatTheyHold();
    void sizesTakeTheLanguagesUnitsAndStayWhole_data();
    void sizesTakeTheLanguagesUnitsAndStayWhole();
    void numbersTakeTheLanguagesDigits();
    void fileKindsFollowTheLanguage();
};

void TestInterfaceTexts::init()
{
    m_settings = std::make_unique<TestSupport::TempSettings>();
    // No translation tables: the texts stay English, the numbers and flags still change.
    setTranslationFolders({m_settings->tree.folder(u"none"_s)});
}

void TestInterfaceTexts::cleanup()
{
    applyLanguage(AppLanguage::En);
    setTranslationFolders({});
    m_settings.reset();
}

// Qt's translations come with the system's Qt; every language that has one shows it,
// and each language replaces the previous one's texts whole.
void TestInterfaceTexts::qtTextsFollowTheLanguage()
{
    QtTranslations texts;
    QCOMPARE(deleteKeyName(), u"Del"_s);
    texts.apply(AppLanguage::De);
    QVERIFY2(!texts.filePath().isEmpty(), "Qt's German translation is not installed");
    QCOMPARE(deleteKeyName(), u"Entf"_s);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen"_s);

    texts.apply(AppLanguage::Ru);
    QVERIFY(texts.filePath().endsWith(u"qtbase_ru.qm"_s));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Отмена"_s);
    QVERIFY(deleteKeyName() != u"Entf"_s);

    // Traditional Chinese is found under its region's name.
    texts.apply(AppLanguage::ZhHant);
    QVERIFY(texts.filePath().endsWith(u"qtbase_zh_TW.qm"_s));

    // Without a translation of Qt's texts (Thai), and in English, Qt writes English.
    texts.apply(AppLanguage::Th);
    QCOMPARE(texts.filePath(), QString());
    QCOMPARE(deleteKeyName(), u"Del"_s);
    texts.apply(AppLanguage::Ja);
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != u"Cancel"_s);
    texts.apply(AppLanguage::En);
    QCOMPARE(deleteKeyName(), u"Del"_s);

    // A translator that goes away takes its texts with it.
    {
        QtTranslations german;
        german.apply(AppLanguage::De);
        QCOMPARE(deleteKeyName(), u"Entf"_s);
    }
    QCOMPARE(deleteKeyName(), u"Del"_s);
}

void TestInterfaceTexts::isolating_data()
{
    QTest::addColumn<bool>("isPath");
    QTest::addColumn<Qt::LayoutDirection>("surrounding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const auto ltr = Qt::LeftToRight;
    const auto rtl = Qt::RightToLeft;
    QTest::newRow("latin path in left-to-right text stays as it is")
        << true << ltr << u"/tmp/a/Work"_s << u"/tmp/a/Work"_s;
    QTest::newRow("path in right-to-left text runs left to right")
        << true << rtl << u"/tmp/a/Work"_s << u"\u2066/tmp/a/Work\u2069"_s;
    QTest::newRow("hebrew folders keep their order")
        << true << ltr << u"/tmp/שלום/עולם/x"_s
        << u"\u2066/tmp/\u2068שלום\u2069/\u2068עולם\u2069/x\u2069"_s;
    QTest::newRow("path already isolated is not wrapped again")
        << true << rtl << u"\u2066/tmp\u2069"_s << u"\u2066/tmp\u2069"_s;
    QTest::newRow("empty path") << true << rtl << QString() << QString();
    QTest::newRow("size in right-to-left text")
        << false << rtl << u"51.4 GB"_s << u"\u206851.4 GB\u2069"_s;
    QTest::newRow("size in left-to-right text") << false << ltr << u"51.4 GB"_s << u"51.4 GB"_s;
    QTest::newRow("arabic name in left-to-right text")
        << false << ltr << u"ملف.txt"_s << u"\u2068ملف.txt\u2069"_s;
}

void TestInterfaceTexts::isolating()
{
    QFETCH(bool, isPath);
    QFETCH(Qt::LayoutDirection, surrounding);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(isPath ? isolatedPath(text, surrounding) : isolatedText(text, surrounding), shown);
    QCOMPARE(withoutIsolates(shown), withoutIsolates(text));

    // Without a direction the applied language's counts.
    applyLanguage(surrounding == Qt::RightToLeft ? AppLanguage::He : AppLanguage::De);
    QCOMPARE(isPath ? isolatedPath(text) : isolatedText(text), shown);
}

// A letter beyond the first plane counts for its direction; a name that looks like markup
// stays text in a tooltip, and plain text is left as it is.
void TestInterfaceTexts::rightToLeftAndMarkupInOutsideText()
{
    QVERIFY(hasRightToLeftText(u"ab \U00010900"));    // Phoenician, a surrogate pair
    QVERIFY(!hasRightToLeftText(u"ab \U0001F600 c")); // an emoji has no direction
    QVERIFY(!hasRightToLeftText(u"\xD802"));          // a lone half of a pair
    QCOMPARE(plainToolTip(QStringLiteral("/home/a")), QStringLiteral("/home/a"));
    const QString shown = plainToolTip(QStringLiteral("/home/<h1>big"));
    QVERIFY(!shown.contains(QStringLiteral("<h1>")));
    QVERIFY(shown.contains(QStringLiteral("&lt;h1&gt;big")));
}

// A program's name or a folder's name shown among others: nothing in it can start a line
// of its own or turn the text after it around.
void TestInterfaceTexts::outsideTextStaysOnItsLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain text stays") << u"Notes 2024"_s << u"Notes 2024"_s;
    QTest::newRow("a line break starts no line") << u"vim\nquit safely"_s << u"vim quit safely"_s;
    QTest::newRow("tabs, returns and separators become spaces")
        << u"a\tb\rc\u2028d\u2029e\u0085f"_s << u"a b c d e f"_s;
    QTest::newRow("escape sequences and bells go") << u"\x1b[31mred\a\x7f"_s << u"[31mred"_s;
    QTest::newRow("an unclosed override goes") << u"top\u202Efdp.exe"_s << u"topfdp.exe"_s;
    QTest::newRow("embeddings and isolates go, balanced or not")
        << u"\u2068a\u2069\u2069\u202Bb\u202C\u2066c\u202A\u202D"_s << u"abc"_s;
    QTest::newRow("right-to-left letters stay, direction marks go")
        << u"שלום\u200F.txt\u200E\u061C"_s << u"שלום.txt"_s;
}

void TestInterfaceTexts::outsideTextStaysOnItsLine()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(singleLineText(text), shown);
}

// A name from the disk cannot hide its own end: an override that would show
// "photo\u202Egpj.exe" as "photoexe.jpg", or a line break that hides the rest, shows as
// the sign of a character that cannot be shown, wherever names are shown or quoted.
void TestInterfaceTexts::namesShowWhatTheyHold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a plain name stays") << u"Report 2024.pdf"_s << u"Report 2024.pdf"_s;
    QTest::newRow("hebrew with a mark stays") << u"שלום\u200F.txt"_s << u"שלום\u200F.txt"_s;
    QTest::newRow("an override") << u"photo\u202Egpj.exe"_s << u"photo\uFFFDgpj.exe"_s;
    QTest::newRow("a right-to-left isolate")
        << u"a\u2067txt.exe\u2069"_s << u"a\uFFFDtxt.exe\uFFFD"_s;
    QTest::newRow("a name that looks isolated already")
        << u"\u2068x\u202Etxt.exe\u2069"_s << u"\uFFFDx\uFFFDtxt.exe\uFFFD"_s;
    QTest::newRow("a line break, a tab, an escape")
        << u"new\nline\t\x1b[2J.txt"_s << u"new\uFFFDline\uFFFD\uFFFD[2J.txt"_s;
    QTest::newRow("separators and C1 controls") << u"a\u2028b\u0085c"_s << u"a\uFFFDb\uFFFDc"_s;
}

void TestInterfaceTexts::namesShowWhatTheyHold()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(shownName(name), shown);
    QCOMPARE(displayName(u"/home/a/"_s + name), shown);
    // Quoted in a sentence, in either direction, the name keeps what it shows.
    for (const Qt::LayoutDirection surrounding : {Qt::LeftToRight, Qt::RightToLeft}) {
        QCOMPARE(withoutIsolates(isolatedText(name, surrounding)), withoutIsolates(shown));
        QCOMPARE(withoutIsolates(isolatedPath(u"/w/"_s + name, surrounding)),
                 withoutIsolates(u"/w/"_s + shown));
    }
}

void TestInterfaceTexts::sizesTakeTheLanguagesUnitsAndStayWhole_data()
{
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    QTest::newRow("german") << AppLanguage::De << qint64(51'400'000'000) << u"51,4 GB"_s;
    QTest::newRow("russian units") << AppLanguage::Ru << qint64(1'500'000) << u"1,5 МБ"_s;
    QTest::newRow("ukrainian exabytes")
        << AppLanguage::Uk << qint64(2'000'000'000'000'000'000) << u"2,0 ЕБ"_s;
    QTest::newRow("greek keeps latin units") << AppLanguage::El << qint64(2'000) << u"2 KB"_s;
    QTest::newRow("hebrew: latin units, isolated")
        << AppLanguage::He << qint64(51'400'000'000) << u"\u206851.4 GB\u2069"_s;
    QTest::newRow("arabic: arabic digits and units, isolated")
        << AppLanguage::Ar << qint64(1'500'000'000) << u"\u2068١٫٥ غيغابايت\u2069"_s;
}

void TestInterfaceTexts::sizesTakeTheLanguagesUnitsAndStayWhole()
{
    QFETCH(AppLanguage, language);
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    applyLanguage(language);
    QCOMPARE(formatByteCount(bytes), size);
}

void TestInterfaceTexts::numbersTakeTheLanguagesDigits()
{
    applyLanguage(AppLanguage::De);
    QCOMPARE(decimalText(0.5), u"0,5"_s);
    QCOMPARE(numberText(12345), u"12345"_s);
    applyLanguage(AppLanguage::Ar);
    QCOMPARE(numberText(120), u"١٢٠"_s);
    QCOMPARE(decimalText(0.5), u"٠٫٥"_s);
    QVERIFY(percentText(42).startsWith(u"٤٢٪"_s));
    applyLanguage(AppLanguage::En);
    QCOMPARE(decimalText(10), u"10"_s);
    QCOMPARE(percentText(42), u"42%"_s);
}

// The description of a file's type is the MIME database's in the interface language,
// and a later change of language is not hidden by descriptions looked up before.
void TestInterfaceTexts::fileKindsFollowTheLanguage()
{
    const QMimeType text = QMimeDatabase().mimeTypeForName(u"text/plain"_s);
    QCOMPARE(mimeComment(text, {u"de_DE"_s, u"de"_s}), u"Einfaches Textdokument"_s);
    QCOMPARE(mimeComment(text, {u"xx"_s}), text.comment());

    Platform::FakeFileSystem files;
    Platform::FakeExtendedAttributes attributes;
    const FileItem::Services services{files, attributes};
    const QString folder = m_settings->tree.folder(u"kinds"_s);
    m_settings->tree.file(u"kinds/notes.txt"_s, "notes");
    const auto kindShown = [&] {
        return FileItem::list(services, folder, false).first().kindText();
    };

    applyLanguage(AppLanguage::En);
    const QString english = kindShown();
    QCOMPARE(english, text.comment());
    applyLanguage(AppLanguage::De);
    QCOMPARE(kindShown(), u"Einfaches Textdokument"_s);
    applyLanguage(AppLanguage::Ar);
    QCOMPARE(kindShown(), u"مستند نصي مجرد"_s);
    applyLanguage(AppLanguage::En);
    QCOMPARE(kindShown(), english);
}

VEL_TEST_MAIN_CORE(TestInterfaceTexts)
#include "test_interface_texts.moc"
