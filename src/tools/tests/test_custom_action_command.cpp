// The command line a custom action runs: where the quoted paths go.

#include "tools/custom_action_command.h"

#include "testsupport/test_main.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCustomActionCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        const QStringList two{u"/a/b c.png"_s, u"/a/it's.png"_s};
        const QString quoted = u"'/a/b c.png' '/a/it'\\''s.png'"_s;
        QTest::newRow("placeholder")
            << u"cwebp {files} -o out.webp"_s << two << u"cwebp "_s + quoted + u" -o out.webp"_s;
        QTest::newRow("placeholder twice")
            << u"a {files}; b {files}"_s << QStringList{u"/x"_s} << u"a '/x'; b '/x'"_s;
        QTest::newRow("appended") << u"zip -r out.zip"_s << two << u"zip -r out.zip "_s + quoted;
        QTest::newRow("no files, no placeholder") << u"make"_s << QStringList() << u"make"_s;
        QTest::newRow("no files, placeholder")
            << u"ls {files} -l"_s << QStringList() << u"ls  -l"_s;
        QTest::newRow("trimmed") << u" \n ls \t\n"_s << QStringList{u"/x"_s} << u"ls '/x'"_s;
        QTest::newRow("inside double quotes stays")
            << u"echo \"{files}\""_s << QStringList{u"/x"_s} << u"echo \"{files}\" '/x'"_s;
        QTest::newRow("inside single quotes stays")
            << u"echo '{files}' {files}"_s << QStringList{u"/x"_s} << u"echo '{files}' '/x'"_s;
        QTest::newRow("after a closed quote")
            << u"echo \"a\\\"b\" {files}"_s << QStringList{u"/x"_s} << u"echo \"a\\\"b\" '/x'"_s;
        QTest::newRow("escaped brace stays")
            << u"echo \\{files} {files}"_s << QStringList{u"/x"_s} << u"echo \\{files} '/x'"_s;
        QTest::newRow("inside an ANSI-C quote stays")
            << u"echo $'\\'{files}' {files}"_s << QStringList{u"/x"_s}
            << u"echo $'\\'{files}' '/x'"_s;
        QTest::newRow("single quote inside double quotes")
            << u"echo \"it's\" {files}"_s << QStringList{u"/x"_s} << u"echo \"it's\" '/x'"_s;
        QTest::newRow("empty") << QString() << QStringList() << QString();
        // Without a command the paths alone would be run as a program.
        QTest::newRow("blank command with files")
            << u"  "_s << QStringList{u"/x/run.sh"_s} << QString();
    }
    void commandLine()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QCOMPARE(Tools::customActionCommandLine(command, files), expected);
    }
};

VEL_TEST_MAIN_CORE(TestCustomActionCommand)
#include "test_custom_action_command.moc"
