// The checks that block applying while renaming or moving would lose or misplace files.

#include "tools/proposal_checks.h"

#include "platform/file_system.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Tools::ProposalIssues;
using Tools::RenameProposal;
namespace Label = Tools::IssueLabel;

namespace {

// Builds rename proposals and passes lists of them to the audit, together with the names already
// in the folder, an optional root and the local file system, then compares the issues found under
// each label. The table rows cover repeated current names, two proposals landing on one path,
// names taken in the folder unless an active proposal frees them, and the naming rule. Disabled
// proposals and ones needing attention add nothing. Destinations are checked against a temporary
// tree only when a root is given. A separate check lists repeated names.
RenameProposal proposal(const QString &path, const QString &newName,
                        const QString &destination = {})
{
    RenameProposal p;
    p.path = path;
    p.newName = newName;
    p.destination = destination;
    p.enabled = true;
    p.dateFromContent = true;
    return p;
}

// Takes the proposal by value and returns it with enabled cleared, so a table row can wrap a
// proposal(...) call inline.
RenameProposal disabled(RenameProposal p)
{
    p.enabled = false;
    return p;
}

} // namespace

class TestProposalChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findingsWithoutRoot_data()
    {
        QTest::addColumn<QList<RenameProposal>>("proposals");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<ProposalIssues>("expected");
        const QString ok = u"20240101_見積書.pdf"_s;
        // The third proposal keeps its name, "z.pdf", and draws no naming-rule issue, so a kept
        // name is not judged by the rule.
        QTest::newRow("nothing active") << QList{RenameProposal::needingAttention(u"/a/x.pdf"_s),
                                                 disabled(proposal(u"/a/y.pdf"_s, u"bad"_s)),
                                                 proposal(u"/a/z.pdf"_s, u"z.pdf"_s)}
                                        << QStringList{} << ProposalIssues{};
        // The old name is a kana followed by a combining voiced mark, and the new name is the
        // precomposed kana; an empty result means the two count as the same name.
        QTest::newRow("keeping the name composed differently changes nothing")
            << QList{proposal(u"/a/\u304B\u3099.pdf"_s, u"\u304C.pdf"_s)} << QStringList{}
            << ProposalIssues{};
        QTest::newRow("same current name from two folders")
            << QList{proposal(u"/a/scan.pdf"_s, u"20240101_A.pdf"_s),
                     proposal(u"/b/scan.pdf"_s, u"20240101_B.pdf"_s)}
            << QStringList{} << ProposalIssues{{Label::duplicateSources, {u"scan.pdf"_s}}};
        // One file stays in /a and the other goes into 経理, so their paths differ even though the
        // names are equal.
        QTest::newRow("same name, one stays and one moves")
            << QList{proposal(u"/a/1.pdf"_s, ok), proposal(u"/a/2.pdf"_s, ok, u"経理"_s)}
            << QStringList{} << ProposalIssues{};
        // A duplicate target is reported as destination, slash, name.
        QTest::newRow("same name, both move to one folder")
            << QList{proposal(u"/a/1.pdf"_s, ok, u"経理"_s), proposal(u"/a/2.pdf"_s, ok, u"経理"_s)}
            << QStringList{} << ProposalIssues{{Label::duplicateTargets, {u"経理/"_s + ok}}};
        QTest::newRow("staying name taken in the folder")
            << QList{proposal(u"/a/1.pdf"_s, ok)} << QStringList{u"1.pdf"_s, ok}
            << ProposalIssues{{Label::existingClash, {ok}}};
        // 20240101_B.pdf exists, but its own active proposal renames it away, so the name is free
        // for 1.pdf.
        QTest::newRow("taken name freed by an active proposal")
            << QList{proposal(u"/a/1.pdf"_s, u"20240101_B.pdf"_s),
                     proposal(u"/a/20240101_B.pdf"_s, u"20240101_C.pdf"_s)}
            << QStringList{u"1.pdf"_s, u"20240101_B.pdf"_s} << ProposalIssues{};
        // The same rename as the row above, but the owner of 20240101_B.pdf is disabled and stays
        // where it is, so the name clashes.
        QTest::newRow("taken by a disabled proposal's file, which stays")
            << QList{proposal(u"/a/1.pdf"_s, u"20240101_B.pdf"_s),
                     disabled(proposal(u"/a/20240101_B.pdf"_s, u"20240101_C.pdf"_s))}
            << QStringList{u"1.pdf"_s, u"20240101_B.pdf"_s}
            << ProposalIssues{{Label::existingClash, {u"20240101_B.pdf"_s}}};
        // The duplicate sources come out as file9 before file10, a numeric order. The clashes and
        // rule breaks come out as b then a, the order of the list rather than the alphabet.
        QTest::newRow("sorted by number, clashes in list order")
            << QList{proposal(u"/a/file10"_s, u"20240101_z.pdf"_s, u"d"_s),
                     proposal(u"/b/file10"_s, u"20240101_z.pdf"_s, u"d"_s),
                     proposal(u"/a/file9"_s, u"b"_s), proposal(u"/b/file9"_s, u"a"_s)}
            << QStringList{u"b"_s, u"a"_s}
            << ProposalIssues{{Label::duplicateSources, {u"file9"_s, u"file10"_s}},
                              {Label::duplicateTargets, {u"d/20240101_z.pdf"_s}},
                              {Label::existingClash, {u"b"_s, u"a"_s}},
                              {Label::namingRule, {u"b"_s, u"a"_s}}};
    }
    void findingsWithoutRoot()
    {
        QFETCH(QList<RenameProposal>, proposals);
        QFETCH(QStringList, existing);
        QFETCH(ProposalIssues, expected);
        auto fileSystem = Platform::makeLocalFileSystem();
        // std::nullopt as the root means no destination folder is looked up.
        const ProposalIssues issues = Tools::auditRenameProposals(
            proposals, QSet<QString>(existing.cbegin(), existing.cend()), std::nullopt,
            *fileSystem);
        QCOMPARE(issues, expected);
    }

    // The naming rule, and names that could never be a name of one file: a "/" would
    // move it elsewhere, ":" and NUL cannot be written, "." and ".." are not files.
    void namingRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("follows");
        QTest::newRow("dated") << u"20240101_見積書.pdf"_s << true;
        QTest::newRow("two extensions") << u"20240101_見積書.tar.gz"_s << true;
        QTest::newRow("no extension") << u"20240101_見積書"_s << false;
        QTest::newRow("extension with a dash") << u"20240101_見積書.tar-gz"_s << false;
        QTest::newRow("seven digits") << u"2024010_見積書.pdf"_s << false;
        QTest::newRow("nine digits") << u"202401011_見積書.pdf"_s << false;
        // Only ASCII digits count toward the eight.
        QTest::newRow("full-width digits") << u"２０２４０１０１_見積書.pdf"_s << false;
        QTest::newRow("slash") << u"20240101_a/b.pdf"_s << false;
        QTest::newRow("colon") << u"20240101_a:b.pdf"_s << false;
        // The _s literal keeps its full length, so the NUL sits inside the name and does not end
        // it.
        QTest::newRow("NUL") << u"20240101_a\0b.pdf"_s << false;
        QTest::newRow("line break") << u"20240101_a\nb.pdf"_s << false;
        QTest::newRow("dot") << u"."_s << false;
        QTest::newRow("dot dot") << u".."_s << false;
    }
    void namingRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, follows);
        QCOMPARE(Tools::followsNamingRule(name), follows);
        auto fileSystem = Platform::makeLocalFileSystem();
        // The same name is also given to the audit as a new name, where the namingRule label must
        // appear exactly when the rule fails.
        const ProposalIssues issues = Tools::auditRenameProposals({proposal(u"/a/x.pdf"_s, name)},
                                                                  {}, std::nullopt, *fileSystem);
        QCOMPARE(issues.contains(Label::namingRule), !follows);
    }

    void destinationsUnderTheRoot()
    {
        TestSupport::TempTree tree;
        tree.folder(u"経理"_s);
        tree.file(u"経理/20240101_A.pdf"_s);
        tree.file(u"plain"_s); // a file with a folder's name passes as existing
        const QString a = u"20240101_A.pdf"_s;
        // Proposal 1 lands on the existing 経理/20240101_A.pdf, giving takenInDestination. Proposals
        // 2 to 4 share the missing 2024/経費, which is listed once. Proposal 5 passes because
        // "plain" exists.
        const QList<RenameProposal> proposals = {
            proposal(u"/in/1.pdf"_s, a, u"経理"_s),
            proposal(u"/in/2.pdf"_s, u"20240101_B.pdf"_s, u"2024/経費"_s),
            proposal(u"/in/3.pdf"_s, u"20240101_C.pdf"_s, u"2024/経費"_s),
            proposal(u"/in/4.pdf"_s, u"20240101_D.pdf"_s, u"2024/経費"_s),
            proposal(u"/in/5.pdf"_s, u"20240101_E.pdf"_s, u"plain"_s),
        };
        auto fileSystem = Platform::makeLocalFileSystem();
        QCOMPARE(Tools::auditRenameProposals(proposals, {}, tree.root(), *fileSystem),
                 (ProposalIssues{{Label::missingDestination, {u"2024/経費"_s}},
                                 {Label::takenInDestination, {u"経理/"_s + a}}}));
        // Without a root, the same proposals yield no issues at all.
        QCOMPARE(Tools::auditRenameProposals(proposals, {}, std::nullopt, *fileSystem),
                 ProposalIssues{});
    }

    void duplicatedNamesListsEachOnce()
    {
        // "a" appears three times, "b" twice and "c" once, so the result holds a and b, once each,
        // in the order first seen.
        QCOMPARE(Tools::duplicatedNames({u"a"_s, u"b"_s, u"a"_s, u"a"_s, u"c"_s, u"b"_s}),
                 (QStringList{u"a"_s, u"b"_s}));
    }
};

VEL_TEST_MAIN_CORE(TestProposalChecks)
#include "test_proposal_checks.moc"
