/*
 * Tests the offer to resume earlier work in folders. ResumeWorkChoice keeps which entries are
 * ticked and derives the button label, and ResumeWorkPanel::present shows a panel over a list and
 * reports through two callbacks: one with the chosen entries, one on dismissal. The helpers build
 * numbered entries and record in an Outcome what each callback received. present returns null for
 * an empty list and while another panel is showing. A panel deletes itself after Return, Escape,
 * reject or close, which VEL_TRY_VERIFY waits for through a QPointer.
 */
#include "terminal/ui/resume_work_panel.h"

#include "testsupport/test_main.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace Terminal;
using Terminal::Ui::ResumeWorkPanel;
using namespace Qt::StringLiterals;

namespace {

// Builds count entries whose paths end p0, p1, ..., all with the same command and a last field of
// 100 + i.
QList<ResumeWorkEntry> entries(int count)
{
    QList<ResumeWorkEntry> list;
    for (int i = 0; i < count; ++i)
        list.append({u"/home/ann/projects/p%1"_s.arg(i), u"claude"_s, {}, {}, 100 + i});
    return list;
}

struct Outcome
{
    // Stays empty until the resume callback runs, so a test can tell never resumed from resumed
    // with an empty list.
    std::optional<QList<ResumeWorkEntry>> resumed;
    int dismissed = 0;
};

// Both callbacks hold outcome by reference, so it must outlive the panel.
ResumeWorkPanel *present(const QList<ResumeWorkEntry> &list, Outcome &outcome)
{
    return ResumeWorkPanel::present(
        list, {}, [&outcome](const QList<ResumeWorkEntry> &chosen) { outcome.resumed = chosen; },
        [&outcome] { ++outcome.dismissed; }, nullptr);
}

} // namespace

class TestUiResumeWorkPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choiceShowsFoldersAndCountsTicks();
    void returnResumesTheTickedEntriesInOrder();
    void escapeDismissesAndOnlyOnePanelShows();
    void aLongListScrolls();
    void namesAndCommandsShowOnOneLineEach();
};

void TestUiResumeWorkPanel::choiceShowsFoldersAndCountsTicks()
{
    // Every entry starts ticked, so the label reads "Resume All". Unticking one of three gives
    // "Resume 2", and unticking all makes canResume false.
    ResumeWorkChoice choice(entries(3));
    QCOMPARE(choice.resumeButtonText(), u"Resume All"_s);
    choice.setSelected(u"/home/ann/projects/p1"_s, false);
    QCOMPARE(choice.resumeButtonText(), u"Resume 2"_s);
    choice.setSelected(u"/home/ann/projects/p0"_s, false);
    choice.setSelected(u"/home/ann/projects/p2"_s, false);
    QVERIFY(!choice.canResume());

    QCOMPARE(ResumeWorkChoice::abbreviatedPath(u"/home/me"_s, u"/home/me"_s), u"~"_s);
    QCOMPARE(ResumeWorkChoice::abbreviatedPath(u"/home/me/a/b"_s, u"/home/me"_s), u"~/a/b"_s);
    // The home prefix counts only at a folder boundary: "/home/melody" starts with "/home/me" but
    // is left whole.
    QCOMPARE(ResumeWorkChoice::abbreviatedPath(u"/home/melody"_s, u"/home/me"_s),
             u"/home/melody"_s);
    // The root keeps "/" as its name instead of an empty last component.
    QCOMPARE(ResumeWorkChoice::folderName(u"/"_s), u"/"_s);
    QCOMPARE(ResumeWorkChoice::folderName(u"/home/ann/projects"_s), u"projects"_s);
}

void TestUiResumeWorkPanel::returnResumesTheTickedEntriesInOrder()
{
    Outcome outcome;
    QPointer<ResumeWorkPanel> panel = present(entries(3), outcome);
    QVERIFY(panel);
    const QList<QCheckBox *> boxes = panel->findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 3);
    // Unticking the middle box leaves p0 and p2, which Return must report in list order.
    boxes.at(1)->setChecked(false);
    QCOMPARE(panel->resumeButton()->text(), u"Resume 2"_s);
    // The command that will be typed is shown.
    const QList<QLabel *> labels = panel->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel *label) { return label->text() == u"claude --continue"_s; }));
    QTest::keyClick(panel, Qt::Key_Return);
    QVERIFY(outcome.resumed);
    QCOMPARE(outcome.resumed->size(), 2);
    QCOMPARE(outcome.resumed->at(0).path, u"/home/ann/projects/p0"_s);
    QCOMPARE(outcome.resumed->at(1).path, u"/home/ann/projects/p2"_s);
    VEL_TRY_VERIFY(!panel);
}

void TestUiResumeWorkPanel::escapeDismissesAndOnlyOnePanelShows()
{
    Outcome outcome;
    // An empty list shows no panel at all.
    QVERIFY(!present({}, outcome));
    QPointer<ResumeWorkPanel> panel = present(entries(1), outcome);
    QVERIFY(panel);
    Outcome second;
    // While the first panel is open, another present returns null and never calls its callbacks.
    QVERIFY(!present(entries(2), second));
    QTest::keyClick(panel, Qt::Key_Escape);
    QCOMPARE(outcome.dismissed, 1);
    QVERIFY(!outcome.resumed);
    VEL_TRY_VERIFY(!panel);
    // Once the first panel has been deleted, a new one may show.
    QPointer<ResumeWorkPanel> again = present(entries(2), second);
    QVERIFY(again);
    again->reject();
    VEL_TRY_VERIFY(!again);
}

void TestUiResumeWorkPanel::aLongListScrolls()
{
    Outcome outcome;
    QPointer<ResumeWorkPanel> panel = present(entries(200), outcome);
    QVERIFY(panel);
    // With 200 entries the rows sit inside a scroll area.
    QVERIFY(panel->findChild<QScrollArea *>());
    panel->reject();
    VEL_TRY_VERIFY(!panel);
}

// A folder's name and a program's arguments are anyone's: a line break or a direction
// override in them neither adds a line to the panel nor turns the command around.
void TestUiResumeWorkPanel::namesAndCommandsShowOnOneLineEach()
{
    Outcome outcome;
    QPointer<ResumeWorkPanel> panel = present(
        {{u"/home/ann/p\u202E\nrm -rf ~"_s, u"vim notes\u202Etxt.exe"_s, {}, {}, 100}}, outcome);
    QVERIFY(panel);
    QStringList texts;
    for (const QLabel *label : panel->findChildren<QLabel *>())
        texts.append(label->text());
    // The folder name is the last path component; its line break shows as a space and the override
    // character is dropped.
    QVERIFY(texts.contains(u"p rm -rf ~"_s));
    QVERIFY(texts.contains(u"vim notestxt.exe"_s));
    for (const QString &text : std::as_const(texts)) {
        QVERIFY2(!text.contains(u'\n') && !text.contains(u'\u202E'), qPrintable(text));
    }
    // close() also ends with the panel deleted, as reject() does.
    panel->close();
    VEL_TRY_VERIFY(!panel);
}

VEL_TEST_MAIN(TestUiResumeWorkPanel)
#include "test_ui_resume_work_panel.moc"
