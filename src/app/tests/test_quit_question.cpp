/*
 * Checks QuitQuestion::about, which looks at the programs still running and at the stored
 * settings, and yields a question only when something runs and asking has not been turned off.
 * Each test makes its own TempSettings, so a stopAsking call in one row cannot reach another. A
 * question's text has one line per program: the name, then the last part of its folder in quotes.
 */
#include "app/app_settings.h"
#include "app/quit_question.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

using namespace Qt::StringLiterals;
using App::QuitQuestion;
using App::RunningProgram;

class TestQuitQuestion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void asksOnlyWhileProgramsRun_data();
    void asksOnlyWhileProgramsRun();
    void namesEachProgramAndItsFolder();
    void aNameCannotFakeOrTurnLines();
};

void TestQuitQuestion::asksOnlyWhileProgramsRun_data()
{
    QTest::addColumn<QList<RunningProgram>>("programs");
    QTest::addColumn<bool>("dontAskAgain");
    QTest::addColumn<bool>("asks");
    // A RunningProgram is given as its folder first and its name second.
    const QList<RunningProgram> vim{{u"/home/me/notes"_s, u"vim"_s}};
    QTest::newRow("shells at their prompts") << QList<RunningProgram>() << false << false;
    QTest::newRow("an editor runs") << vim << false << true;
    QTest::newRow("the user said not to ask again") << vim << true << false;
}

void TestQuitQuestion::asksOnlyWhileProgramsRun()
{
    QFETCH(QList<RunningProgram>, programs);
    QFETCH(bool, dontAskAgain);
    QFETCH(bool, asks);
    TestSupport::TempSettings settings;
    if (dontAskAgain)
        QuitQuestion::stopAsking(settings.defaults);
    QCOMPARE(QuitQuestion::about(programs, settings.defaults).has_value(), asks);
}

void TestQuitQuestion::namesEachProgramAndItsFolder()
{
    TestSupport::TempSettings settings;
    const auto question = QuitQuestion::about(
        {{u"/home/me/notes"_s, u"vim"_s}, {u"/"_s, u"htop"_s}, {u"/srv/<i>&site"_s, u"npm"_s}},
        settings.defaults);
    QVERIFY(question);
    // A root folder stays as "/". Characters that look like markup in a folder's name come through
    // as written.
    QCOMPARE(question->programs, u"vim in “notes”\nhtop in “/”\nnpm in “<i>&site”"_s);
    // Building a question does not set the stored choice to stop asking.
    QVERIFY(!App::Settings::suppressQuitConfirmation.read(settings.defaults));
}

// A program may call itself anything, and a folder's name is anyone's: neither can add a
// line that looks like another program, nor turn its own line or the next one around, nor
// make the question too wide for the screen.
void TestQuitQuestion::aNameCannotFakeOrTurnLines()
{
    TestSupport::TempSettings settings;
    const auto question = QuitQuestion::about({{u"/w/a"_s, u"vim\nhtop in “b”"_s},
                                               {u"/w/x\u202E"_s, u"top\u202E"_s},
                                               {u"/w/c"_s, u"npm\u2069\u202E"_s},
                                               {u"/w/שלום"_s, u"ls"_s},
                                               {u"/w/d"_s, QString(20000, u'x')},
                                               {u"/w/e\u200E"_s, u"vim\x1b\u200F[31mred\u061C"_s}},
                                              settings.defaults);
    QVERIFY(question);
    // Row by row: the newline inside a name becomes a space. Direction overrides and isolate ends
    // are dropped from names and folders. A right-to-left folder name is wrapped in an isolate
    // pair. A 20000-character name is cut to 79 characters plus an ellipsis. An escape character
    // and direction marks vanish, which joins their neighbours.
    QCOMPARE(question->programs.split(u'\n'),
             (QStringList{u"vim htop in “b” in “a”"_s, u"top in “x”"_s, u"npm in “c”"_s,
                          u"ls in “\u2068שלום\u2069”"_s, QString(79, u'x') + u"… in “d”"_s,
                          u"vim[31mred in “e”"_s}));
}

VEL_TEST_MAIN_CORE(TestQuitQuestion)
#include "test_quit_question.moc"
