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

    void hiraganaAndKatakanaDiffer()
    {
        QVERIFY(Core::foldForSearch(QStringLiteral("か")) !=
                Core::foldForSearch(QStringLiteral("き")));
    }
};

VEL_TEST_MAIN_CORE(TestSearchFolding)
#include "test_search_folding.moc"
