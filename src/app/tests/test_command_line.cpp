// The program's own options: the help and the version answer before anything starts,
// and an option it does not know is refused instead of being taken for a location.

#include "app/command_line.h"

#include "testsupport/test_main.h"

#include <QRegularExpression>

using namespace App;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(App::ToolkitOptions)

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answer_data();
    void answer();
};

void TestCommandLine::answer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ToolkitOptions>("toolkitOptions");
    QTest::addColumn<int>("exitCode");    // -1: the program runs
    QTest::addColumn<QString>("pattern"); // what the text must match

    const auto present = ToolkitOptions::Present;
    const auto removed = ToolkitOptions::Removed;
    QTest::newRow("locations run")
        << QStringList{u"velmora"_s, u"/tmp"_s, u"a b"_s} << removed << -1 << QString();
    QTest::newRow("a language runs")
        << QStringList{u"velmora"_s, u"--lang"_s, u"ja"_s, u"/tmp"_s} << removed << -1 << QString();
    QTest::newRow("help") << QStringList{u"velmora"_s, u"/tmp"_s, u"--help"_s} << present << 0
                          << u"^Usage: velmora "_s;
    QTest::newRow("short help") << QStringList{u"velmora"_s, u"-h"_s} << present << 0
                                << u"--version"_s;
    QTest::newRow("version") << QStringList{u"velmora"_s, u"--version"_s} << present << 0
                             << uR"(^velmora \d+\.\d+\.\d+\n$)"_s;
    QTest::newRow("help before the toolkit's options are taken")
        << QStringList{u"velmora"_s, u"-platform"_s, u"offscreen"_s, u"--help"_s} << present << 0
        << u"Usage"_s;
    QTest::newRow("the toolkit's options wait for the toolkit")
        << QStringList{u"velmora"_s, u"-platform"_s, u"offscreen"_s} << present << -1 << QString();
    QTest::newRow("a language code is not an option")
        << QStringList{u"velmora"_s, u"--lang"_s, u"--version"_s} << present << 2
        << u"no interface language '--version'"_s;
    QTest::newRow("the toolkit's options in every form wait for the toolkit")
        << QStringList{u"velmora"_s,  u"--platform"_s, u"offscreen"_s, u"-style=fusion"_s,
                       u"-reverse"_s, u"-display"_s,   u":1"_s,        u"/tmp"_s}
        << present << -1 << QString();
    QTest::newRow("after -- help is a location")
        << QStringList{u"velmora"_s, u"--"_s, u"--help"_s} << present << -1 << QString();
    QTest::newRow("after -- a dash begins a location")
        << QStringList{u"velmora"_s, u"--"_s, u"-notes"_s} << removed << -1 << QString();
    QTest::newRow("unknown option")
        << QStringList{u"velmora"_s, u"/tmp"_s, u"--frobnicate"_s} << removed << 2
        << uR"(^velmora: unknown option '--frobnicate'\n.*--help)"_s;
    QTest::newRow("single dash") << QStringList{u"velmora"_s, u"-x"_s} << removed << 2
                                 << u"unknown option '-x'"_s;
    QTest::newRow("language without a code")
        << QStringList{u"velmora"_s, u"--lang"_s} << removed << 2 << u"--lang needs"_s;
    QTest::newRow("unknown language") << QStringList{u"velmora"_s, u"--lang"_s, u"xx"_s} << removed
                                      << 2 << u"no interface language 'xx'"_s;
    // Before the toolkit starts, so that no display is needed to be told.
    QTest::newRow("unknown option before the toolkit")
        << QStringList{u"velmora"_s, u"--bogus"_s} << present << 2 << u"unknown option '--bogus'"_s;
    QTest::newRow("single dash before the toolkit")
        << QStringList{u"velmora"_s, u"-x"_s} << present << 2 << u"unknown option '-x'"_s;
    QTest::newRow("a toolkit option's value is not skipped for ours")
        << QStringList{u"velmora"_s, u"-reverse"_s, u"-x"_s} << present << 2
        << u"unknown option '-x'"_s;
    QTest::newRow("language without a code before the toolkit")
        << QStringList{u"velmora"_s, u"--lang"_s} << present << 2 << u"--lang needs"_s;
    QTest::newRow("unknown language before the toolkit")
        << QStringList{u"velmora"_s, u"--lang"_s, u"xx"_s} << present << 2
        << u"no interface language 'xx'"_s;
}

void TestCommandLine::answer()
{
    QFETCH(QStringList, arguments);
    QFETCH(ToolkitOptions, toolkitOptions);
    QFETCH(int, exitCode);
    QFETCH(QString, pattern);

    const std::optional<CommandLineAnswer> answer = readCommandLine(arguments, toolkitOptions);
    if (exitCode < 0) {
        QVERIFY2(!answer, qPrintable(answer ? answer->text : QString()));
        return;
    }
    QVERIFY(answer);
    QCOMPARE(answer->exitCode, exitCode);
    QVERIFY2(QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
                 .match(answer->text)
                 .hasMatch(),
             qPrintable(answer->text));
}

VEL_TEST_MAIN_CORE(TestCommandLine)
#include "test_command_line.moc"
