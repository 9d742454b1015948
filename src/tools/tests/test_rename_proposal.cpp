// Proposed names are kept apart from each other and from the folder's files before the
// sheet shows them.

#include "tools/rename_proposal.h"

#include "testsupport/test_main.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Tools::RenameProposal;

namespace {

// Sets only path, new name and the enabled flag; every other field keeps the value a
// default-constructed RenameProposal gives it.
RenameProposal renameProposal(const QString &path, const QString &newName, bool enabled = true)
{
    RenameProposal p;
    p.path = path;
    p.newName = newName;
    p.enabled = enabled;
    return p;
}

// Keeps the proposals' order, so each row's expected list is compared position by position with
// what makeNamesUnique returns.
QStringList proposalNamesOf(const QList<RenameProposal> &proposals)
{
    QStringList names;
    for (const RenameProposal &p : proposals)
        names.append(p.newName);
    return names;
}

} // namespace

class TestRenameProposal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The counter goes after an underscore, in front of the last dot only. For example,
    // "backup.tar.gz" with 1 gives "backup.tar_1.gz". A dot at the very start does not open an
    // extension, so ".profile" gets its counter at the end. A trailing dot still counts as one:
    // "name." becomes "name_1.".
    void uniqueNameInsertsTheCounterBeforeTheExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension") << u"20240115_請求書.pdf"_s << 2 << u"20240115_請求書_2.pdf"_s;
        QTest::newRow("no extension") << u"memo"_s << 1 << u"memo_1"_s;
        QTest::newRow("last extension only") << u"backup.tar.gz"_s << 1 << u"backup.tar_1.gz"_s;
        QTest::newRow("leading dot is no extension") << u".profile"_s << 3 << u".profile_3"_s;
        QTest::newRow("trailing dot") << u"name."_s << 1 << u"name_1."_s;
    }
    void uniqueNameInsertsTheCounterBeforeTheExtension()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, expected);
        QCOMPARE(Tools::uniqueName(name, index), expected);
    }

    // Columns are the proposals, the names already in the folder, and the expected new names in
    // proposal order.
    void makeNamesUniqueKeepsNamesApart_data()
    {
        QTest::addColumn<QList<RenameProposal>>("proposals");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty list")
            << QList<RenameProposal>{} << QStringList{u"a.pdf"_s} << QStringList{};
        // Not numbered: the clashing name a.pdf is the proposal's own file, /in/a.pdf.
        QTest::newRow("own current name is kept")
            << QList{renameProposal(u"/in/a.pdf"_s, u"a.pdf"_s)} << QStringList{u"a.pdf"_s}
            << QStringList{u"a.pdf"_s};
        QTest::newRow("equal names count from 1, never stacked")
            << QList{renameProposal(u"/in/1.pdf"_s, u"x.pdf"_s),
                     renameProposal(u"/in/2.pdf"_s, u"x.pdf"_s),
                     renameProposal(u"/in/3.pdf"_s, u"x.pdf"_s)}
            << QStringList{} << QStringList{u"x.pdf"_s, u"x_1.pdf"_s, u"x_2.pdf"_s};
        // Existing x.pdf and x_1.pdf belong to files that are not renamed, so they stay taken and
        // the counter climbs to 2. Existing 1.pdf is the proposal's own file.
        QTest::newRow("name of a file not renamed is taken")
            << QList{renameProposal(u"/in/1.pdf"_s, u"x.pdf"_s)}
            << QStringList{u"1.pdf"_s, u"x.pdf"_s, u"x_1.pdf"_s} << QStringList{u"x_2.pdf"_s};
        // The first proposal may take 2.pdf because the file holding it now is itself renamed to
        // y.pdf.
        QTest::newRow("name freed by another proposal")
            << QList{renameProposal(u"/in/1.pdf"_s, u"2.pdf"_s),
                     renameProposal(u"/in/2.pdf"_s, u"y.pdf"_s)}
            << QStringList{u"1.pdf"_s, u"2.pdf"_s} << QStringList{u"2.pdf"_s, u"y.pdf"_s};
        // The disabled proposal stays x.pdf unnumbered. The enabled one still becomes x_1.pdf,
        // because x.pdf is among the existing names.
        QTest::newRow("disabled keeps its clash and blocks nothing")
            << QList{renameProposal(u"/in/1.pdf"_s, u"x.pdf"_s, false),
                     renameProposal(u"/in/2.pdf"_s, u"x.pdf"_s)}
            << QStringList{u"1.pdf"_s, u"x.pdf"_s} << QStringList{u"x.pdf"_s, u"x_1.pdf"_s};
        // U+304C and U+304B followed by U+3099 differ in code units but compare as one name, so
        // the proposal is numbered.
        QTest::newRow("composed and decomposed are one name")
            << QList{renameProposal(u"/in/1.pdf"_s, u"\u304C.pdf"_s)}
            << QStringList{u"\u304B\u3099.pdf"_s} << QStringList{u"\u304C_1.pdf"_s};
        // Trace: the first proposal keeps x.pdf and the second claims x_1.pdf. The third therefore
        // gets x_2.pdf. The fourth skips x_3.pdf, which exists, and gets x_4.pdf.
        QTest::newRow("numbers of one name skip those taken by others")
            << QList{renameProposal(u"/in/1.pdf"_s, u"x.pdf"_s),
                     renameProposal(u"/in/2.pdf"_s, u"x_1.pdf"_s),
                     renameProposal(u"/in/3.pdf"_s, u"x.pdf"_s),
                     renameProposal(u"/in/4.pdf"_s, u"x.pdf"_s)}
            << QStringList{u"x_3.pdf"_s}
            << QStringList{u"x.pdf"_s, u"x_1.pdf"_s, u"x_2.pdf"_s, u"x_4.pdf"_s};
        // With no extension the counter is appended at the end of the name.
        QTest::newRow("clash without extension")
            << QList{renameProposal(u"/in/1.pdf"_s, u"20240115_Memo"_s)}
            << QStringList{u"20240115_Memo"_s} << QStringList{u"20240115_Memo_1"_s};
    }
    // Besides the names, every result row must keep the path and enabled flag of the input row at
    // the same index. This shows only newName changes and count and order are kept.
    void makeNamesUniqueKeepsNamesApart()
    {
        QFETCH(QList<RenameProposal>, proposals);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, expected);
        const QList<RenameProposal> unique =
            Tools::makeNamesUnique(proposals, QSet<QString>(existing.cbegin(), existing.cend()));
        QCOMPARE(proposalNamesOf(unique), expected);
        for (qsizetype i = 0; i < unique.size(); ++i) {
            QCOMPARE(unique[i].path, proposals[i].path);
            QCOMPARE(unique[i].enabled, proposals[i].enabled);
        }
    }

    // A file that needs attention keeps its name, disabled and never numbered, and its
    // name stays taken by it.
    void needingAttentionIsPassedOn()
    {
        // A path alone yields its file name as the new name, disabled, with no date from content
        // and an empty destination.
        const RenameProposal unreadable = RenameProposal::needingAttention(u"/in/x.pdf"_s);
        QCOMPARE(unreadable.newName, u"x.pdf"_s);
        QVERIFY(!unreadable.enabled && !unreadable.dateFromContent);
        QVERIFY(unreadable.destination.isEmpty());
        // The enabled proposal wants x.pdf, which the unreadable file keeps, so it is pushed to
        // x_1.pdf.
        const auto unique = Tools::makeNamesUnique(
            {unreadable, renameProposal(u"/in/1.pdf"_s, u"x.pdf"_s)}, {u"x.pdf"_s, u"1.pdf"_s});
        QCOMPARE(proposalNamesOf(unique), (QStringList{u"x.pdf"_s, u"x_1.pdf"_s}));
    }
};

VEL_TEST_MAIN_CORE(TestRenameProposal)
#include "test_rename_proposal.moc"
