// Which comparison two items get, and what the sheet's state makes of each result.

#include "platform/fake_file_system.h"
#include "platform/file_system.h"
#include "tools/comparison_model.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Tools;

namespace {

// Creates every missing parent folder of the path, then writes the bytes. It stops the whole test
// run if the file can't be opened, and returns the path so a fixture can be made and named in one
// expression.
QString write(const QString &path, const QByteArray &bytes)
{
    // Drops the last path component, so "/tmp/x/folder/a" makes "/tmp/x/folder".
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the fixture");
    file.write(bytes);
    return path;
}

// The kind of a result, as the table below names it.
QString kindOf(const ComparisonResult &result)
{
    if (const auto *lines = std::get_if<DiffRows>(&result))
        return QStringLiteral("lines %1").arg(lines->count());
    if (const auto *rows = std::get_if<QList<FolderDiffEntry>>(&result)) {
        // Indexed by the integer value of FolderDiffStatus, so this order must follow the enum's
        // order. Two rows, Different then Identical, give "rows different,identical".
        static const char *const statusNames[] = {"left only", "right only", "different",
                                                  "identical"};
        QStringList statuses;
        for (const FolderDiffEntry &row : *rows)
            statuses << QString::fromLatin1(statusNames[int(row.status)]);
        return QStringLiteral("rows ") + statuses.join(QLatin1Char(','));
    }
    // Indexed by the integer value of ComparisonMessage, so its order must follow that enum's.
    static const char *const messages[] = {"folder and file", "too large", "binary identical",
                                           "binary different"};
    return QString::fromLatin1(messages[int(std::get<ComparisonMessage>(result))]);
}

// Each pair gets a fresh random identifier along with the two paths.
Browser::DiffPair pairOf(const char *left, const char *right)
{
    return {QUuid::createUuid(), QString::fromUtf8(left), QString::fromUtf8(right)};
}

// Applies a result as the end of a new run.
void finish(ComparisonModel &model, ComparisonResult result)
{
    // Starts a run and applies the result with that run's own generation, so the model takes it as
    // the latest answer rather than a stale one.
    model.apply(model.begin().generation, std::move(result));
}

DiffRows rowsOf(QList<DiffLine> lines)
{
    return DiffRows(std::move(lines));
}

} // namespace

class TestComparisonModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names two fixture entries, the expected kind, and optionally one fixture path whose
    // file read is made to fail.
    void decision_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("failingRead");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *left, const char *right,
                            const char *expected, const char *failingRead = "") {
            QTest::newRow(name) << QString::fromUtf8(left) << QString::fromUtf8(right)
                                << QString::fromUtf8(failingRead) << QString::fromUtf8(expected);
        };
        row("two folders", "folder", "folder2", "rows different");
        row("a link to a folder counts as a folder", "folder", "folder-link", "rows different");
        row("a folder and a file", "folder", "text", "folder and file");
        row("two text files", "text", "text2", "lines 4");
        // Only one side ends with a line feed. The expected count is 3 rows, against 4 for two
        // ended texts.
        row("a final line feed on one side only", "unended", "text", "lines 3");
        row("a 0 byte early on makes it binary", "text", "zero", "binary different");
        row("equal binaries", "zero", "zero-copy", "binary identical");
        row("a single-byte encoding is binary", "text", "latin1", "binary different");
        // The bad byte comes after 9000 valid bytes. The expected kind is "too large", not binary.
        row("invalid UTF-8 past the probe", "text", "late-invalid", "too large");
        // The "long" fixture holds 6000 short lines.
        row("over the line limit", "long", "text", "too large");
        row("a missing path is an unreadable file", "text", "missing", "binary different");
        // Reads that fail on the disk, never taken for the end of a file.
        row("a text that fails to read is unreadable", "text", "unended", "too large", "unended");
        row("equal binaries whose read fails differ", "zero", "zero-copy", "binary different",
            "zero-copy");
        row("equal files in folders", "folder", "folder3", "rows identical");
        // Failing to read one file inside a folder makes that row "different" instead of
        // "identical".
        row("equal files in folders whose read fails differ", "folder", "folder3", "rows different",
            "folder3/a");
    }

    void decision()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, failingRead);
        QFETCH(QString, expected);
        // The temporary folder and every fixture in it are removed when the test function returns.
        QTemporaryDir dir;
        const QString at = dir.path() + QLatin1Char('/');
        write(at + QStringLiteral("folder/a"), "a");
        write(at + QStringLiteral("folder2/a"), "b");
        write(at + QStringLiteral("folder3/a"), "a");
        // The link points at folder2, so comparing through it must give the same rows as a real
        // folder.
        QVERIFY(QFile::link(at + QStringLiteral("folder2"), at + QStringLiteral("folder-link")));
        write(at + QStringLiteral("text"), "a\nb\n");
        write(at + QStringLiteral("text2"), "a\nc\n");
        write(at + QStringLiteral("unended"), "a\nb");
        write(at + QStringLiteral("zero"), QByteArray("a\0b", 3));
        write(at + QStringLiteral("zero-copy"), QByteArray("a\0b", 3));
        write(at + QStringLiteral("latin1"), "caf\xe9\n");
        write(at + QStringLiteral("late-invalid"), QByteArray(9000, 'a') + "\xff\n");
        QByteArray many;
        for (int i = 0; i < 6000; ++i)
            many += "line\n";
        write(at + QStringLiteral("long"), many);
        Platform::FakeFileSystem fileSystem;
        // Only ReadFile on this one path is set to fail, with EIO. With an empty column no call
        // fails.
        if (!failingRead.isEmpty())
            fileSystem.failCall(Platform::FileSystemCall::ReadFile, at + failingRead, EIO);
        QCOMPARE(kindOf(compareItems(fileSystem, at + left, at + right, 1)), expected);
    }

    void identicalTextShowsNoDifferences()
    {
        ComparisonModel model(pairOf("/x/a.txt", "/y/b.txt"));
        // A new model shows Loading and no summary until a result is applied.
        QCOMPARE(model.content(), ComparisonModel::Content::Loading);
        QVERIFY(!model.showsSummary());
        // A single common line counts as no differences. The visible diff is then empty, and the
        // summary is an empty string.
        finish(model, rowsOf({{0, DiffLineKind::Common, QStringLiteral("same")}}));
        QCOMPARE(model.content(), ComparisonModel::Content::NoDifferences);
        QVERIFY(model.textDiff().isEmpty());
        QCOMPARE(model.summaryText(), QString());
        QVERIFY(!model.showsIdenticalToggle());
        // The title shows only the file names, not the folders, joined by the arrow.
        QCOMPARE(model.title(), QStringLiteral("a.txt  ↔  b.txt"));
    }

    void changedLineIsCounted()
    {
        ComparisonModel model(pairOf("/x/a", "/x/b"));
        finish(model, rowsOf({{0, DiffLineKind::Common, QStringLiteral("a")},
                              {1, DiffLineKind::Removed, QStringLiteral("b")},
                              {2, DiffLineKind::Added, QStringLiteral("c")}}));
        QCOMPARE(model.content(), ComparisonModel::Content::Lines);
        QCOMPARE(model.textDiff().size(), 3);
        // Removed and added lines are counted on their own. The common line is counted nowhere.
        QCOMPARE(model.summaryText(), QStringLiteral("1 added, 1 removed"));
    }

    // Identical rows are kept, counted nowhere and shown only when asked for.
    void identicalRowsAreFiltered()
    {
        ComparisonModel model(pairOf("/l", "/r"));
        finish(model, QList<FolderDiffEntry>{{QStringLiteral("a"), FolderDiffStatus::Identical},
                                             {QStringLiteral("b"), FolderDiffStatus::Identical}});
        QCOMPARE(model.content(), ComparisonModel::Content::Folder);
        QVERIFY(model.visibleEntries().isEmpty());
        QVERIFY(model.showsIdenticalToggle());
        const QString none = QStringLiteral("0 only on the left, 0 only on the right, 0 changed");
        // With only identical rows, every count is 0, yet the toggle still shows because there are
        // rows to reveal.
        QCOMPARE(model.summaryText(), none);
        model.setShowIdentical(true);
        QCOMPARE(model.visibleEntries().size(), 2);
        // Turning the toggle on shows the two identical rows but leaves the summary unchanged.
        QCOMPARE(model.summaryText(), none);

        ComparisonModel mixed(pairOf("/l", "/r"));
        finish(mixed, QList<FolderDiffEntry>{{QStringLiteral("a"), FolderDiffStatus::OnlyLeft},
                                             {QStringLiteral("b"), FolderDiffStatus::Identical},
                                             {QStringLiteral("c"), FolderDiffStatus::Different},
                                             {QStringLiteral("d"), FolderDiffStatus::OnlyRight},
                                             {QStringLiteral("e"), FolderDiffStatus::Different}});
        QCOMPARE(mixed.summaryText(),
                 QStringLiteral("1 only on the left, 1 only on the right, 2 changed"));
        // Five rows go in, and only the one Identical row is hidden, so 4 stay visible.
        QCOMPARE(mixed.visibleEntries().size(), 4);
    }

    void emptyFoldersAndMessages()
    {
        ComparisonModel empty(pairOf("/l", "/r"));
        // An empty folder result is treated like identical text: NoDifferences, no toggle and no
        // summary.
        finish(empty, QList<FolderDiffEntry>{});
        QCOMPARE(empty.content(), ComparisonModel::Content::NoDifferences);
        QVERIFY(!empty.showsIdenticalToggle());
        QCOMPARE(empty.summaryText(), QString());

        ComparisonModel message(pairOf("/l", "/r"));
        finish(message, ComparisonMessage::FolderAndFile);
        QCOMPARE(message.content(), ComparisonModel::Content::Message);
        // Messages replace the diff, so no summary is shown.
        QVERIFY(!message.showsSummary());
        QCOMPARE(
            *message.message(),
            QStringLiteral("A folder and a file can't be compared. Choose two of the same kind."));
    }

    // Only the latest run's result lands; cancelling stops the run and drops what it
    // still gives.
    void staleAndCancelledResultsAreDropped()
    {
        ComparisonModel model(pairOf("/l", "/r"));
        const ComparisonRun first = model.begin();
        const ComparisonRun second = model.begin();
        // Starting a second run requests a stop on the first run's token.
        QVERIFY(first.stop.stop_requested());
        model.apply(first.generation, ComparisonMessage::BinaryDifferent);
        // The first run's generation is stale, so its result is dropped and the model is still
        // loading.
        QVERIFY(model.isLoading());
        model.cancel();
        // Cancelling stops the current run as well.
        QVERIFY(second.stop.stop_requested());
        model.apply(second.generation, ComparisonMessage::BinaryDifferent);
        // The cancelled run's late result is dropped in the same way.
        QVERIFY(model.isLoading());
        const ComparisonRun third = model.begin();
        // Only a run begun after the cancel can land a result.
        model.apply(third.generation, ComparisonMessage::BinaryIdentical);
        QVERIFY(!model.isLoading());
        QCOMPARE(*model.message(), QStringLiteral("Binary files. The contents are identical."));
    }

    // A stopped comparison reads no further and gives nothing that could be mistaken
    // for an answer.
    void stoppedComparisonsEndAtOnce()
    {
        QTemporaryDir dir;
        const QString at = dir.path() + QLatin1Char('/');
        write(at + QStringLiteral("l/a"), "same");
        write(at + QStringLiteral("r/a"), "same");
        std::stop_source source;
        // The stop is requested before any call, so each function sees it at once.
        source.request_stop();
        const std::unique_ptr<Platform::FileSystem> disk = Platform::makeLocalFileSystem();
        // A stopped line diff gives an empty result, not an empty diff that would read as "no
        // differences".
        QVERIFY(!lineDiff(*disk, at + QStringLiteral("l/a"), at + QStringLiteral("r/a"),
                          source.get_token()));
        // The files are equal, yet a stopped check must not report them as the same.
        QVERIFY(!filesHaveSameContents(*disk, at + QStringLiteral("l/a"),
                                       at + QStringLiteral("r/a"), source.get_token()));
        QVERIFY(folderDiff(*disk, at + QStringLiteral("l"), at + QStringLiteral("r"), 2,
                           source.get_token())
                    .isEmpty());
        // The same folders compared without a stop token give their one row. This shows that the
        // empty result above came from the stop.
        QCOMPARE(folderDiff(*disk, at + QStringLiteral("l"), at + QStringLiteral("r"), 2).size(),
                 1);
    }
};

VEL_TEST_MAIN_CORE(TestComparisonModel)
#include "test_comparison_model.moc"
