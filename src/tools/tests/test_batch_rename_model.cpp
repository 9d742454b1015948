// The sheet's model: when "Change" is enabled, what the preview shows per method, and
// what goes to the renames.

#include "tools/batch_rename_model.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Tools::BatchRenameMode;
using Tools::BatchRenameModel;

namespace {

// fileName is the last path segment, the name on disk; name is what is shown and falls back to
// fileName, so a test can give an item a shown name that differs from its disk name.
Core::FileItem item(const QString &path, const QString &displayName = {})
{
    Core::FileItem::Fields f;
    f.path = path;
    f.fileName = path.section(QLatin1Char('/'), -1);
    f.name = displayName.isEmpty() ? f.fileName : displayName;
    return Core::FileItem(f);
}

} // namespace

class TestBatchRenameModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row sets only the field of its mode; enabled is the expected canApply and invalid the
    // expected isRuleInvalid. A base made only of blanks, such as a space, a tab or an ideographic
    // and a no-break space, disables Change, while a base with any other character enables it.
    void changeIsEnabled_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");   // base, find or pattern
        QTest::addColumn<QString>("second"); // the template in the regex mode
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("invalid");
        const int sequential = int(BatchRenameMode::Sequential);
        const int find = int(BatchRenameMode::FindReplace);
        const int regex = int(BatchRenameMode::Regex);
        QTest::newRow("base") << sequential << u"File"_s << QString() << true << false;
        QTest::newRow("base of one space") << sequential << u" "_s << QString() << false << false;
        QTest::newRow("base of a tab") << sequential << u"\t"_s << QString() << false << false;
        QTest::newRow("base after a space") << sequential << u" x"_s << QString() << true << false;
        QTest::newRow("base of an ideographic space")
            << sequential << u"\u3000\u00A0"_s << QString() << false << false;
        // Line ends are not blank, however a script writes them.
        for (const char16_t lineEnd : {u'\u2028', u'\u2029', u'\u0085', u'\v', u'\f', u'\n'})
            QTest::addRow("base of line end U+%04X", unsigned(lineEnd))
                << sequential << QString(QChar(lineEnd)) << QString() << true << false;
        // Unlike the base, a find text of one space is enough: only the sequential base must
        // contain something other than blanks.
        QTest::newRow("find of one space") << find << u" "_s << QString() << true << false;
        QTest::newRow("no find") << find << QString() << QString() << false << false;
        QTest::newRow("pattern") << regex << u"a"_s << u"b"_s << true << false;
        QTest::newRow("no pattern") << regex << QString() << u"b"_s << false << false;
        // "[" does not compile, so the rule is marked invalid as well as disabled.
        QTest::newRow("broken pattern") << regex << u"["_s << QString() << false << true;
        // A template naming group 9 of a pattern without groups is still accepted; only the
        // pattern decides.
        QTest::newRow("template naming a missing group")
            << regex << u"a"_s << u"$9"_s << true << false;
    }
    void changeIsEnabled()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, second);
        QFETCH(bool, enabled);
        QFETCH(bool, invalid);
        BatchRenameModel model({item(u"/f/a.txt"_s), item(u"/f/b.txt"_s)});
        model.setMode(BatchRenameMode(mode));
        // The fields of the other modes keep their defaults, so each row tests one field alone.
        switch (BatchRenameMode(mode)) {
        case BatchRenameMode::Sequential:
            model.setBase(text);
            break;
        case BatchRenameMode::FindReplace:
            model.setFind(text);
            break;
        case BatchRenameMode::Regex:
            model.setPattern(text);
            model.setReplacementTemplate(second);
            break;
        }
        QCOMPARE(model.canApply(), enabled);
        QCOMPARE(model.isRuleInvalid(), invalid);
        // An invalid rule shows the current names in the preview rather than an empty or partial
        // list.
        if (invalid)
            QCOMPARE(model.previewNames(), model.oldNames());
    }

    // The names on disk are renamed, never the names shown; every field change shows
    // at once, once; each method keeps its fields while another is chosen.
    void previewFollowsTheFields()
    {
        // The first item is shown as "Holiday" but named IMG_0042.jpg on disk; the preview is
        // built from the disk name.
        BatchRenameModel model({item(u"/f/IMG_0042.jpg"_s, u"Holiday"_s), item(u"/f/notes"_s)});
        QSignalSpy changes(&model, &BatchRenameModel::previewChanged);
        QCOMPARE(model.base(), u"File"_s);
        // Defaults are base "File" and start 1; the extension is kept, and "notes", having none,
        // gets none.
        QCOMPARE(model.previewNames(), (QStringList{u"File 1.jpg"_s, u"File 2"_s}));

        model.setStart(5);
        // One setter call emits previewChanged exactly once.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(model.previewNames(), (QStringList{u"File 5.jpg"_s, u"File 6"_s}));
        // 20000 is clamped to maximumStart; the sequential preview below starts at 9999, and the
        // second item then gets 10000.
        model.setStart(20000);
        QCOMPARE(model.start(), BatchRenameModel::maximumStart);

        model.setMode(BatchRenameMode::Regex);
        model.setPattern(u"(\\d+)"_s);
        model.setReplacementTemplate(u"No. $1"_s);
        // (\d+) matches "0042" in the stem "IMG_0042" and becomes "No. 0042"; "notes" has no
        // digits and stays as it is.
        QCOMPARE(model.previewNames(), (QStringList{u"IMG_No. 0042.jpg"_s, u"notes"_s}));

        model.setMode(BatchRenameMode::FindReplace);
        model.setFind(u"IMG"_s);
        // Find "IMG" with the default empty replacement removes it, leaving "_0042" before the
        // kept extension.
        QCOMPARE(model.previewNames(), (QStringList{u"_0042.jpg"_s, u"notes"_s}));
        model.setMode(BatchRenameMode::Regex);
        // Switching back to the regex mode shows its pattern and template again, untouched by the
        // find field.
        QCOMPARE(model.previewNames(), (QStringList{u"IMG_No. 0042.jpg"_s, u"notes"_s}));
        model.setMode(BatchRenameMode::Sequential);
        QCOMPARE(model.previewNames(), (QStringList{u"File 9999.jpg"_s, u"File 10000"_s}));

        // Each pair is the full path on disk and the new file name alone, not a path.
        const QList<QPair<QString, QString>> pairs = model.renamePairs();
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs[0], (QPair<QString, QString>{u"/f/IMG_0042.jpg"_s, u"File 9999.jpg"_s}));
    }

    // Items whose name stays go to the renames too: they are selected afterwards.
    void unchangedItemsArePaired()
    {
        // Only a.txt contains "a", yet b.txt still appears, paired with its own name.
        BatchRenameModel model({item(u"/f/a.txt"_s), item(u"/f/b.txt"_s)});
        model.setMode(BatchRenameMode::FindReplace);
        model.setFind(u"a"_s);
        model.setReplace(u"c"_s);
        QCOMPARE(model.renamePairs(),
                 (QList<QPair<QString, QString>>{{u"/f/a.txt"_s, u"c.txt"_s},
                                                 {u"/f/b.txt"_s, u"b.txt"_s}}));
    }
};

VEL_TEST_MAIN_CORE(TestBatchRenameModel)
#include "test_batch_rename_model.moc"
