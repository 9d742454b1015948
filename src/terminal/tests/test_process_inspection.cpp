/*
 * Tests the process-inspection functions against a fake process table. The tests cover name
 * normalisation, reading a user's list of extra names, matching short names against built-in and
 * user names, and answerProcessQuestion. That function takes groups, shells and user names, and
 * returns which groups run a tool, each group's command and leader name, and which shells are
 * busy. Table entries are given as process, group, session and name. The fake table counts its
 * reads, so a test can check how often a question reads it.
 */
#include "terminal/process_inspection.h"

#include "platform/fake_process_table.h"

#include "testsupport/test_main.h"

using namespace Terminal;
using namespace Qt::StringLiterals;

using Platform::ProcessRecord;

class TestProcessInspection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalizesNames_data();
    void normalizesNames();
    void readsTheUsersNames_data();
    void readsTheUsersNames();
    void matchesShortNames_data();
    void matchesShortNames();
    void findsToolGroups();
    void readsNoTableWithoutGroups();
    void picksTheCommandOfEachGroup();
    void seesOtherProcessesOfTheShellsSession();
};

void TestProcessInspection::normalizesNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");

    // The path and the options are dropped and the name is lowercased. Text that leaves no name,
    // including a path ending in a slash, gives no value.
    QTest::newRow("path and options")
        << u"/usr/local/bin/Claude --resume x"_s << std::optional(u"claude"_s);
    QTest::newRow("leading spaces") << u"   aider  "_s << std::optional(u"aider"_s);
    QTest::newRow("only spaces") << u"    "_s << std::optional<QString>();
    QTest::newRow("empty") << QString() << std::optional<QString>();
    QTest::newRow("trailing slash") << u"tools/"_s << std::optional<QString>();
}

void TestProcessInspection::normalizesNames()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(normalizedProcessName(text), expected);
}

void TestProcessInspection::readsTheUsersNames_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QSet<QString>>("expected");

    // Commas and any whitespace separate names, each name is normalised like a process name, and
    // empty pieces are dropped.
    QTest::newRow("comma and space")
        << u"mytool, other"_s << QSet<QString>{u"mytool"_s, u"other"_s};
    QTest::newRow("line breaks and tabs") << u"a\n\tb\r\n"_s << QSet<QString>{u"a"_s, u"b"_s};
    QTest::newRow("path and capitals") << u"/opt/bin/MyTool"_s << QSet<QString>{u"mytool"_s};
    QTest::newRow("empty") << QString() << QSet<QString>();
    QTest::newRow("only separators") << u" ,, \n"_s << QSet<QString>();
}

void TestProcessInspection::readsTheUsersNames()
{
    QFETCH(QString, setting);
    QFETCH(QSet<QString>, expected);
    QCOMPARE(llmProcessNames(setting), expected);
}

void TestProcessInspection::matchesShortNames_data()
{
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QSet<QString>>("userNames");
    QTest::addColumn<bool>("expected");

    QTest::newRow("built-in") << u"claude"_s << QSet<QString>() << true;
    QTest::newRow("built-in with a dash") << u"cursor-agent"_s << QSet<QString>() << true;
    QTest::newRow("user name") << u"mytool"_s << QSet<QString>{u"mytool"_s} << true;
    QTest::newRow("other program") << u"node"_s << QSet<QString>() << false;
    QTest::newRow("prefix of a tool") << u"clau"_s << QSet<QString>() << false;
    // The short name has 15 characters and is the start of the user's name, so it matches. A
    // shorter start, as in the next row and in clau, does not.
    QTest::newRow("long user name cut by the kernel")
        << u"my-long-assista"_s << QSet<QString>{u"my-long-assistant"_s} << true;
    QTest::newRow("short name is not cut")
        << u"my-long"_s << QSet<QString>{u"my-long-assistant"_s} << false;
}

void TestProcessInspection::matchesShortNames()
{
    QFETCH(QString, shortName);
    QFETCH(QSet<QString>, userNames);
    QFETCH(bool, expected);
    QCOMPARE(isLLMCommandName(shortName, userNames), expected);
}

void TestProcessInspection::findsToolGroups()
{
    Platform::FakeProcessTable table;
    // Group 100: a wrapper script running the tool; group 200: a build whose argument
    // mentions a tool; group 300 is not asked about.
    table.add({100, 100, 10, u"bash"_s});
    table.add({101, 100, 10, u"claude"_s});
    table.add({200, 200, 20, u"make"_s});
    table.add({201, 200, 20, u"cc"_s});
    table.add({300, 300, 30, u"aider"_s});
    // Group 100 counts because a member runs a built-in tool even though its leader is bash. Group
    // 200 runs none, and 300 is left out because it was not asked about, although it runs one.
    QCOMPARE(answerProcessQuestion(table, {{100, 200}, {}, {}}).llmGroups, QSet<qint64>{100});
    // Adding cc to the user names makes group 200 count through one of its members.
    QCOMPARE(answerProcessQuestion(table, {{200}, {}, {u"cc"_s}}).llmGroups, QSet<qint64>{200});
}

void TestProcessInspection::readsNoTableWithoutGroups()
{
    Platform::FakeProcessTable table;
    table.add({10, 10, 10, u"claude"_s});
    const ProcessAnswers answers = answerProcessQuestion(table, {{}, {}, {}});
    QVERIFY(answers.llmGroups.isEmpty());
    QVERIFY(answers.commands.isEmpty());
    // An empty group list is answered without reading the table at all.
    QCOMPARE(table.reads(), 0);
}

void TestProcessInspection::picksTheCommandOfEachGroup()
{
    Platform::FakeProcessTable table;
    // The wrapper leads, the tool is its second member.
    table.add({52, 50, 1, u"claude"_s}, QStringList{u"/usr/bin/claude"_s, u"--resume"_s});
    table.add({50, 50, 1, u"sh"_s}, QStringList{u"sh"_s, u"wrapper.sh"_s});
    // No tool: the leader's command, even with a lower-numbered member.
    table.add({61, 70, 1, u"cat"_s}, QStringList{u"cat"_s});
    table.add({70, 70, 1, u"less"_s}, QStringList{u"less"_s, u"file name"_s});
    // The leader's arguments are gone: the next member's.
    table.add({80, 80, 1, u"make"_s});
    table.add({81, 80, 1, u"cc"_s}, QStringList{u"cc"_s, u"-c"_s});
    // Nothing readable: no entry.
    table.add({90, 90, 1, u"zombie"_s}, QStringList());

    const QHash<qint64, QStringList> expected{
        {50, {u"/usr/bin/claude"_s, u"--resume"_s}},
        {70, {u"less"_s, u"file name"_s}},
        {80, {u"cc"_s, u"-c"_s}},
    };
    // Group 99 has no process and group 90 has an empty argument list, so neither gets a command.
    const ProcessAnswers answers = answerProcessQuestion(table, {{50, 70, 80, 90, 99}, {}, {}});
    QCOMPARE(answers.commands, expected);
    // The leaders' own names, for a group whose arguments cannot be read; 99 has none.
    QCOMPARE(answers.leaderNames,
             (QHash<qint64, QString>{
                 {50, u"sh"_s}, {70, u"less"_s}, {80, u"make"_s}, {90, u"zombie"_s}}));
    // All five groups are answered from one read of the table.
    QCOMPARE(table.reads(), 1);
}

void TestProcessInspection::seesOtherProcessesOfTheShellsSession()
{
    Platform::FakeProcessTable table;
    table.add({10, 10, 10, u"sh"_s});
    table.add({30, 30, 30, u"sh"_s});
    // A shell alone in its session is not busy. sleep, in session 10 but in a group of its own,
    // then makes shell 10 busy while 30 stays idle.
    QVERIFY(answerProcessQuestion(table, {{}, {10}, {}}).busyShells.isEmpty());
    table.add({11, 11, 10, u"sleep"_s});
    QCOMPARE(answerProcessQuestion(table, {{}, {10, 30}, {}}).busyShells, QSet<qint64>{10});
}

VEL_TEST_MAIN_CORE(TestProcessInspection)
#include "test_process_inspection.moc"
