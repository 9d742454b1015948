// Folding names and typed text for search: kana script, width and case.

#include "core/search_folding.h"

#include "testsupport/test_main.h"

class TestSearchFolding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void foldsAlike_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("hiragana and full-width katakana")
            << QStringLiteral("ふぁいる") << QStringLiteral("ファイル");
        QTest::newRow("hiragana and half-width katakana")
            << QStringLiteral("がぞう") << QStringLiteral("ｶﾞｿﾞｳ");
        QTest::newRow("full-width capitals and lower case")
            << QStringLiteral("ＡＢＣ") << QStringLiteral("abc");
        QTest::newRow("full-width digits and signs")
            << QStringLiteral("１２３－＿") << QStringLiteral("123-_");
        QTest::newRow("capitals") << QStringLiteral("README.Md") << QStringLiteral("readme.md");
    }
    void foldsAlike()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(Core::foldForSearch(a), Core::foldForSearch(b));
    }

    void keepsWhatItDoesNotFold()
    {
        QCOMPARE(Core::foldForSearch(QStringLiteral("漢字 ü/😀")), QStringLiteral("漢字 ü/😀"));
        QCOMPARE(Core::foldForSearch(QString()), QString());
    }

    // The search walker skips folding text that holds none of these characters when the
    // search text is ASCII; any other character folding into ASCII would be missed.
    void onlyKnownCharactersFoldIntoAscii()
    {
        const auto known = [](char16_t c) {
            return (c >= 0xFF00 && c <= 0xFF7F) || c == 0x3000 || c == 0x0130 || c == 0x212A;
        };
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString folded = Core::foldForSearch(QString(QChar(char16_t(c))));
            const bool hasAscii = std::any_of(folded.begin(), folded.end(),
                                              [](QChar f) { return f.unicode() < 0x80; });
            if (hasAscii && !known(char16_t(c)))
                QFAIL(qPrintable(QStringLiteral("U+%1 folds into ASCII").arg(uint(c), 4, 16)));
        }
    }

    void hiraganaAndKatakanaDiffer()
    {
        QVERIFY(Core::foldForSearch(QStringLiteral("か")) !=
                Core::foldForSearch(QStringLiteral("き")));
    }
};

VEL_TEST_MAIN_CORE(TestSearchFolding)
#include "test_search_folding.moc"
