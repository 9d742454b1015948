// The rename-and-file sheet's wiring: progress while reading, then the rows, the
// findings and the buttons following the model, and a new interface language reaching
// the open sheet.

#include "../src/ui/content_rename_row.h"
#include "../src/ui/content_rename_sheet.h"

#include "content_helper_scripts.h"
#include "tools/content_text_reader.h"
#include "tools/destination_mounts.h"

#include "core/file_ops.h"
#include "platform/fake_trash.h"
#include "platform/file_system.h"
#include "testsupport/interface_language.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Tools::ContentRenameModel;
using Tools::Ui::ContentRenameSheet;
using Tools::Ui::RenameProposalRow;

namespace {

// Declaration order matters: the file operations are built over the file system and the trash, and
// the reader over the file system, so these must come first.
struct SheetFixture
{
    TestSupport::TempTree tree;
    std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    Platform::FakeTrash trash;
    Core::FileOps ops{{*fileSystem, trash}};
    std::shared_ptr<const Tools::ContentsTextReader> reader =
        std::make_shared<Tools::ContentsTextReader>(
            Tools::ContentsTextReader::Services{*fileSystem});
    // Each entry runs one piece of work and then its completion step.
    QList<std::function<void()>> pending; // background work held back until run()

    // With holdBack, background work waits in pending until the test runs it; without it, work and
    // completion run at once on the calling thread, so the sheet is filled before this returns.
    ContentRenameSheet *sheet(const QStringList &targets, bool holdBack = false)
    {
        ContentRenameModel::Services services{
            *fileSystem, ops, reader, {}, {}, QTimeZone::systemTimeZone(), {}, {}};
        // No mounted destinations at all.
        services.mounts = [] { return Tools::DestinationMounts(); };
        services.runInBackground = [this, holdBack](QObject *, std::function<void()> work,
                                                    std::function<void()> done) {
            if (holdBack) {
                pending.append([work, done] {
                    work();
                    done();
                });
                return;
            }
            work();
            done();
        };
        // The sheet has no parent; each test either deletes it or lets closing it take it away.
        return new ContentRenameSheet(targets, std::move(services));
    }
};

} // namespace

class TestUiContentRenameSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void progressThenRows()
    {
        SheetFixture f;
        const QString a = f.tree.file(u"Inbox/a.txt"_s, "Quarterly report\n2024/3/31");
        const QString b = f.tree.file(u"Inbox/b.txt"_s, "12");
        // The work is held back, so the progress label can be seen before any read has finished.
        QPointer<ContentRenameSheet> sheet = f.sheet({a, b}, true);
        sheet->show();
        auto *progress = sheet->findChild<QLabel *>(u"progressText"_s);
        QVERIFY(progress->isVisible());
        // Before any read, the progress text mentions both 0 and 2, none of the two files done.
        QVERIFY2(progress->text().contains(u'0') && progress->text().contains(u'2'),
                 qPrintable(progress->text()));
        // Each entry is taken off before it runs, so any work added while it runs is run too, in
        // order.
        while (!f.pending.isEmpty())
            f.pending.takeFirst()();
        QVERIFY(!progress->isVisible());
        const QList<RenameProposalRow *> rows = sheet->findChildren<RenameProposalRow *>();
        QCOMPARE(rows.size(), 2);
        // The unreadable file's row can be looked at but not changed.
        const RenameProposalRow *unreadable = rows[1];
        // The row's enable box is both disabled and unticked, and its name stays the file's own.
        QVERIFY(!unreadable->findChild<QCheckBox *>(u"enabled"_s)->isEnabled());
        QVERIFY(!unreadable->findChild<QCheckBox *>(u"enabled"_s)->isChecked());
        QCOMPARE(unreadable->findChild<QLineEdit *>(u"newName"_s)->text(), u"b.txt"_s);
        QVERIFY(!unreadable->findChild<QComboBox *>(u"destination"_s)->isEnabled());
        VEL_TRY_VERIFY(unreadable->findChild<QLabel *>(u"badge"_s)->isVisible());
        // Rename stays enabled even though one row cannot be changed.
        QVERIFY(sheet->findChild<QPushButton *>(u"rename"_s)->isEnabled());
        delete sheet;
    }

    // A picture left unread because text recognition is not installed makes the sheet say
    // so; with recognition there, nothing is said.
    void missingRecognitionIsSaid_data()
    {
        // The two rows differ only in what the helper script prints in answer.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("said");
        QTest::newRow("not installed") << "printf 'VRN1\\000\\000\\000\\000'\n"_ba << true;
        QTest::newRow("installed") << "printf 'VRC1\\000\\000\\000\\000'\n"_ba << false;
    }
    void missingRecognitionIsSaid()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, said);
        SheetFixture f;
        // Named like a picture, but with no real image in it.
        const QString picture = f.tree.file(u"Inbox/scan.png"_s, "picture");
        const QString text = f.tree.file(u"Inbox/a.txt"_s, "Quarterly report\n2024/3/31");
        // The reader is replaced before sheet() is called, since sheet() hands the current reader
        // to the model.
        f.reader = std::make_shared<Tools::ContentsTextReader>(Tools::ContentsTextReader::Services{
            *f.fileSystem, ContentHelperScripts::write(f.tree, answer)});
        QPointer<ContentRenameSheet> sheet = f.sheet({picture, text});
        sheet->show();
        auto *note = sheet->findChild<QLabel *>(u"recognitionMissing"_s);
        QCOMPARE(note->isVisible(), said);
        // The note's text is the same in both rows; only whether it shows differs.
        QCOMPARE(note->text(),
                 u"Text recognition is not installed, so pictures and scans were not read."_s);
        delete sheet;
    }

    // Typing a clashing name shows a finding and disables Rename at once; typing it
    // back clears both. Esc closes without touching anything.
    void editsShowFindingsAndEscCloses()
    {
        SheetFixture f;
        // A file already holds the name the proposal will be changed to, so typing that name
        // clashes.
        f.tree.file(u"Inbox/20240331_Taken.txt"_s);
        const QString a = f.tree.file(u"Inbox/a.txt"_s, "Quarterly report\n2024/3/31");
        QPointer<ContentRenameSheet> sheet = f.sheet({a});
        sheet->show();
        auto *name = sheet->findChild<QLineEdit *>(u"newName"_s);
        auto *rename = sheet->findChild<QPushButton *>(u"rename"_s);
        auto *findings = sheet->findChild<QWidget *>(u"findings"_s);
        // The name is made from the contents: the date 2024/3/31 becomes 20240331, then "_", the
        // first line "Quarterly report", and the original ".txt".
        QCOMPARE(name->text(), u"20240331_Quarterly report.txt"_s);
        QVERIFY(!findings->isVisible());
        // Selecting everything first makes the typed text replace the whole name.
        name->selectAll();
        QTest::keyClicks(name, u"20240331_Taken.txt"_s);
        // The finding shows as the keys are typed, with no further step.
        QVERIFY(findings->isVisible());
        QVERIFY(!rename->isEnabled());
        name->selectAll();
        QTest::keyClicks(name, u"20240331_Quarterly report.txt"_s);
        QVERIFY(!findings->isVisible());
        QVERIFY(rename->isEnabled());

        QSignalSpy finished(sheet.data(), &QDialog::finished);
        QTest::keyClick(sheet.data(), Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        // Esc leaves the file where it was, under its old name.
        QVERIFY(f.tree.exists(u"Inbox/a.txt"_s));
        VEL_TRY_VERIFY(!sheet);
    }

    void aNewLanguageReachesTheOpenSheet()
    {
        TestSupport::InterfaceLanguage language;
        SheetFixture f;
        const QString a = f.tree.file(u"Inbox/a.txt"_s, "Quarterly report\n2024/3/31");
        QPointer<ContentRenameSheet> sheet = f.sheet({a});
        sheet->show();
        auto *summary = sheet->findChild<QLabel *>(u"summary"_s);
        // The summary is in English before the switch.
        QVERIFY(summary->text().startsWith(u"Applying"_s));

        language.apply(Core::AppLanguage::Ja);
        QCOMPARE(sheet->windowTitle(), u"中身から名前を付け直して振り分ける"_s);
        QCOMPARE(sheet->findChild<QPushButton *>(u"selectAll"_s)->text(), u"すべて選ぶ"_s);
        QCOMPARE(sheet->findChild<QPushButton *>(u"changeRoot"_s)->text(), u"変更…"_s);
        QVERIFY(summary->text().contains(u"件を実行します"_s));
        auto *destination = sheet->findChild<QComboBox *>(u"destination"_s);
        // The first destination, in the new language, is the choice of leaving the file where it
        // is.
        QCOMPARE(destination->itemText(0), u"移動しない（その場に残す）"_s);
        sheet->close();
    }

    // Return applies, and the sheet closes once the files moved.
    void returnApplies()
    {
        SheetFixture f;
        const QString a = f.tree.file(u"Inbox/a.txt"_s, "Quarterly report\n2024/3/31");
        QPointer<ContentRenameSheet> sheet = f.sheet({a});
        sheet->show();
        QSignalSpy finished(sheet.data(), &QDialog::finished);
        // Return is pressed in the name field, not on the Rename button.
        QTest::keyClick(sheet->findChild<QLineEdit *>(u"newName"_s), Qt::Key_Return);
        QCOMPARE(finished.size(), 1);
        // The dialog ends as accepted, and the file now has its proposed name.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QVERIFY(f.tree.exists(u"Inbox/20240331_Quarterly report.txt"_s));
    }
};

VEL_TEST_MAIN(TestUiContentRenameSheet)
#include "test_ui_content_rename_sheet.moc"
