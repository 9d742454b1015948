// The script a custom action runs: what stands where "{files}" was written, and which
// shell reads it.

#include "tools/custom_action_command.h"

#include "testsupport/test_main.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Table-driven tests of customActionScript and customActionShell: each row pairs an input with the
// exact text expected back, so any change in quoting or placement fails under that row's name.
class TestCustomActionCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void script_data()
    {
        // withFiles says whether files are passed; when false nothing is appended ("make" stays
        // "make"), yet a written "{files}" is still replaced by "$@".
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("withFiles");
        QTest::addColumn<QString>("expected");
        QTest::newRow("placeholder")
            << u"cwebp {files} -o out.webp"_s << true << u"cwebp \"$@\" -o out.webp"_s;
        QTest::newRow("placeholder twice")
            << u"a {files}; b {files}"_s << true << u"a \"$@\"; b \"$@\""_s;
        // With files and no placeholder, "$@" goes at the end after one space: "zip -r out.zip"
        // becomes "zip -r out.zip \"$@\"".
        QTest::newRow("appended") << u"zip -r out.zip"_s << true << u"zip -r out.zip \"$@\""_s;
        QTest::newRow("no files, no placeholder") << u"make"_s << false << u"make"_s;
        QTest::newRow("no files, placeholder") << u"ls {files} -l"_s << false << u"ls \"$@\" -l"_s;
        QTest::newRow("trimmed") << u" \n ls \t\n"_s << true << u"ls \"$@\""_s;
        QTest::newRow("double quotes") << u"echo \"<{files}>\""_s << true << u"echo \"<$@>\""_s;
        // "$@" cannot expand inside single quotes, so the quote is closed, "$@" inserted in double
        // quotes, and the quote reopened: 'a {files} b' becomes 'a '"$@"' b'.
        QTest::newRow("single quotes")
            << u"echo 'a {files} b'"_s << true << u"echo 'a '\"$@\"' b'"_s;
        // Inside $'...' an escaped quote does not end the string, so the placeholder is inside it;
        // the string is closed, "$@" inserted, and reopened as $''.
        QTest::newRow("ANSI-C quotes")
            << u"echo $'\\'{files}'"_s << true << u"echo $'\\''\"$@\"$''"_s;
        QTest::newRow("single quote inside double quotes")
            << u"echo \"it's\" {files}"_s << true << u"echo \"it's\" \"$@\""_s;
        // An escaped brace is plain text, so no placeholder counts as found and "$@" is appended
        // instead.
        QTest::newRow("escaped brace stays")
            << u"echo \\{files}"_s << true << u"echo \\{files} \"$@\""_s;
        // Within double quotes the placeholder becomes bare $@, but inside a backquoted
        // substitution nested in them it gets quotes of its own.
        QTest::newRow("backquotes inside double quotes")
            << u"echo \"`ls \"{files}\"` {files}\""_s << true << u"echo \"`ls \"$@\"` $@\""_s;
        // Inside $(( )) the placeholder is left as written and, by this row, nothing is appended
        // either.
        QTest::newRow("never inside arithmetic")
            << u"echo $(( {files} + 1 ))"_s << true << u"echo $(( {files} + 1 ))"_s;
        QTest::newRow("arithmetic, then words")
            << u"echo $(( (1 << 2) )) {files}"_s << true << u"echo $(( (1 << 2) )) \"$@\""_s;
        // After # the rest of the line is a comment where {files} stays; the next line is still
        // rewritten.
        QTest::newRow("comment keeps it")
            << u"true # it's {files}\nls {files}"_s << true << u"true # it's {files}\nls \"$@\""_s;
        QTest::newRow("placeholder only in a comment")
            << u"make # not {files}"_s << true << u"make # not {files}"_s;
        // $# is a parameter, not the start of a comment, so the quoted placeholder after it is
        // still replaced.
        QTest::newRow("count of parameters is no comment")
            << u"echo $# '{files}'"_s << true << u"echo $# ''\"$@\"''"_s;
        // An unquoted delimiter lets the here-document body expand, so {files} becomes bare $@;
        // the next row quotes the delimiter, and the body stays literal.
        QTest::newRow("here-document, tabs stripped")
            << u"cat <<-END\n\t{files} \\{files}\n\tEND\necho '{files}'"_s << true
            << u"cat <<-END\n\t$@ \\{files}\n\tEND\necho ''\"$@\"''"_s;
        QTest::newRow("here-document not expanded")
            << u"cat <<'END'\n{files}\nEND\necho {files}"_s << true
            << u"cat <<'END'\n{files}\nEND\necho \"$@\""_s;
        QTest::newRow("here-string") << u"cat <<< '{files}'"_s << true << u"cat <<< ''\"$@\"''"_s;
        // Where a shell or eval parses the text again, the names go there as one text.
        QTest::newRow("sh -c, double quotes")
            << u"sh -c \"ls -l {files}\""_s << true << u"sh -c \"ls -l $*\""_s;
        QTest::newRow("sh -c, single quotes") << u"sh -c 'ls {files}' && ls {files}"_s << true
                                              << u"sh -c 'ls '\"$*\"'' && ls \"$@\""_s;
        QTest::newRow("eval") << u"eval echo {files}"_s << true << u"eval echo \"$*\""_s;
        // Files passed as the arguments of sh -c, outside its quoted script, go as "$@" again.
        QTest::newRow("sh -c with its arguments")
            << u"sh -c 'ls \"$@\"' sh {files}"_s << true << u"sh -c 'ls \"$@\"' sh \"$@\""_s;
        // After a final operator the paths would be a command of their own.
        QTest::newRow("appended before a final &") << u"gimp &"_s << true << u"gimp \"$@\" &"_s;
        QTest::newRow("appended before a final ;") << u"ls -l ;"_s << true << u"ls -l \"$@\" ;"_s;
        QTest::newRow("appended before a final |") << u"sort ||"_s << true << u"sort \"$@\" ||"_s;
        // A redirection stays where it is; only the final & is kept after the files.
        QTest::newRow("appended after a redirection")
            << u"ls > out.txt &"_s << true << u"ls > out.txt \"$@\" &"_s;
        QTest::newRow("quoted & is text") << u"echo 'a &'"_s << true << u"echo 'a &' \"$@\""_s;
        QTest::newRow("escaped & is text") << u"echo a\\&"_s << true << u"echo a\\& \"$@\""_s;
        // When the command is only an operator, the files go after it.
        QTest::newRow("operator alone") << u"&"_s << true << u"& \"$@\""_s;
        QTest::newRow("empty") << QString() << false << QString();
        // Without a command the paths alone would be run as a program.
        QTest::newRow("blank command with files") << u"  "_s << true << QString();
    }
    void script()
    {
        QFETCH(QString, command);
        QFETCH(bool, withFiles);
        QFETCH(QString, expected);
        QCOMPARE(Tools::customActionScript(command, withFiles), expected);
    }

    // "$@" is the POSIX shell's language: another login shell hands the script to sh.
    void shell_data()
    {
        QTest::addColumn<QString>("loginShell");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zsh") << u"/usr/bin/zsh"_s << u"/usr/bin/zsh"_s;
        QTest::newRow("bash") << u"/bin/bash"_s << u"/bin/bash"_s;
        // fish and tcsh map to /bin/sh, while zsh and bash are kept as given.
        QTest::newRow("fish") << u"/usr/bin/fish"_s << u"/bin/sh"_s;
        QTest::newRow("tcsh") << u"/bin/tcsh"_s << u"/bin/sh"_s;
        // A bare name is not a path, so even bash maps to /bin/sh.
        QTest::newRow("not a path") << u"bash"_s << u"/bin/sh"_s;
    }
    void shell()
    {
        QFETCH(QString, loginShell);
        QFETCH(QString, expected);
        QCOMPARE(Tools::customActionShell(loginShell), expected);
    }
};

VEL_TEST_MAIN_CORE(TestCustomActionCommand)
#include "test_custom_action_command.moc"
