// Folding names and typed text for search: kana script, width and case.

#include "core/quick_search_folding.h"
#include "core/search_folding.h"

#include "testsupport/test_main.h"

#include <QRandomGenerator>

// Checks that foldForSearch makes kana script, character width and case equal, leaves other text
// unchanged, and that quickFoldForSearch gives the same result on chosen and random text.
class TestSearchFolding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row is a pair of strings that must fold to the same text.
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
        // Ideographs, an accented letter and an emoji come back unchanged, and an empty string
        // stays empty.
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
        // Every code unit of the basic plane above ASCII is tried. Surrogates are skipped because
        // on their own they are not characters.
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

    // The table-driven folding used on file contents gives exactly what ICU gives.
    void quickFoldingAgrees_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Japanese prose")
            << QStringLiteral("日本語のメモ：会議は明日です。ひらがなとカタカナ、ＡＢＣ１２３。");
        QTest::newRow("half-width kana and marks") << QStringLiteral("ｶﾞｷﾞﾊﾟﾝ ｰ ｡｢｣､･");
        QTest::newRow("decomposed kana") << QStringLiteral("か\u3099き\u309Aふぁいる");
        QTest::newRow("decomposed accents") << QStringLiteral("Cafe\u0301 Ame\u0301lie");
        // The final sigma and the ordinary capital sigma make the two paths agree on a letter
        // whose lower case depends on its position.
        QTest::newRow("Greek with final sigma") << QStringLiteral("ΟΔΟΣ ΟΔΟΣ.Σ");
        QTest::newRow("Hangul and jamo") << QStringLiteral("한국어 ㄱㄴㄷ \u1100\u1161");
        QTest::newRow("dotted I and Kelvin") << QStringLiteral("İstanbul 300\u212A");
        QTest::newRow("outside the basic plane") << QStringLiteral("😀 𠮷野家 𐐀");
        QTest::newRow("ideographic space") << QStringLiteral("a\u3000b\u3000Ｃ");
    }
    void quickFoldingAgrees()
    {
        QFETCH(QString, text);
        QCOMPARE(Core::quickFoldForSearch(text), Core::foldForSearch(text));
    }

    void quickFoldingAgreesOnRandomText()
    {
        // Characters from the blocks where folding does something, mixed at random.
        const QList<QPair<char16_t, char16_t>> blocks = {
            {0x20, 0x7E},     {0xA0, 0x24F},    {0x370, 0x3FF},   {0x400, 0x4FF},
            {0x300, 0x36F},   {0x1100, 0x11FF}, {0x3000, 0x30FF}, {0x3130, 0x318F},
            {0x4E00, 0x4E80}, {0xFF00, 0xFFEF}};
        // The seed is fixed, so a failing string is the same on every run and can be reproduced.
        QRandomGenerator random(20261213);
        for (int round = 0; round < 2000; ++round) {
            QString text;
            // bounded excludes its upper limit, so lengths run from 1 to 23.
            for (int i = 0, length = random.bounded(1, 24); i < length; ++i) {
                const auto &block = blocks.at(random.bounded(int(blocks.size())));
                text.append(
                    QChar(char16_t(random.bounded(int(block.first), int(block.second) + 1))));
            }
            if (Core::quickFoldForSearch(text) != Core::foldForSearch(text))
                QFAIL(qPrintable(QStringLiteral("differs for \"%1\"").arg(text)));
        }
    }

    void hiraganaAndKatakanaDiffer()
    {
        // Folding must not merge different syllables; only script, width and case are made equal.
        QVERIFY(Core::foldForSearch(QStringLiteral("か")) !=
                Core::foldForSearch(QStringLiteral("き")));
    }
};

VEL_TEST_MAIN_CORE(TestSearchFolding)
#include "test_search_folding.moc"
