// Where a custom action's command parses text a second time, so that a file name there
// could run, and which characters of a name such a parse could run.

#include "tools/second_parses.h"

#include "testsupport/test_main.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Tools::SecondParse;

namespace {

using Kind = SecondParse::Kind;

// The forms found, each with its kind: "eval:code", "find -exec … {}:splice".
QStringList described(const QList<SecondParse> &parses)
{
    // One label per parse as "form:kind". removeDuplicates keeps the first occurrence, so a form
    // found twice counts once and order still matters in the comparison.
    QStringList forms;
    for (const SecondParse &parse : parses) {
        // Any kind other than Code or Arithmetic is labelled "splice".
        const char *kind = parse.kind == Kind::Code         ? "code"
                           : parse.kind == Kind::Arithmetic ? "arithmetic"
                                                            : "splice";
        forms.append(parse.form + u':' + QLatin1String(kind));
    }
    forms.removeDuplicates();
    return forms;
}

} // namespace

class TestSecondParses : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a command with the forms expected from secondParses, in the order it reports
    // them. An empty list means the names reach every program only as data.
    void formsAreFound_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("forms");
        // Takes the list by value so braced lists can be passed straight into a row.
        const auto row = [](const char *name, const QString &command, QStringList forms) {
            QTest::newRow(name) << command << forms;
        };
        // Each reads a name as code.
        row("eval", u"eval echo {files}"_s, {u"eval:code"_s});
        row("eval of double quotes", u"eval \"ls {files}\""_s, {u"eval:code"_s});
        row("sh -c", u"sh -c \"ls -l {files}\""_s, {u"sh -c:code"_s});
        row("bash -c", u"bash -c \"wc -c {files}\""_s, {u"bash -c:code"_s});
        row("eval of a loop's variable", u"for f in {files}; do eval \"echo $f\"; done"_s,
            {u"eval:code"_s});
        row("zsh -c in single quotes", u"zsh -c 'ls {files}'"_s, {u"zsh -c:code"_s});
        // The form names the shell by its base name, "dash" rather than "/bin/dash", and the
        // options before -c are stepped over.
        row("a shell by its path, options first", u"/bin/dash -e -x -c \"ls {files}\""_s,
            {u"dash -c:code"_s});
        row("bash with an option argument", u"bash -o pipefail -c \"ls {files}\""_s,
            {u"bash -c:code"_s});
        // The sh -c is still found after the env prefix.
        row("through env", u"env LC_ALL=C sh -c \"ls {files}\""_s, {u"sh -c:code"_s});
        row("through timeout", u"timeout -s KILL 5 sh -c \"ls {files}\""_s, {u"sh -c:code"_s});
        row("through sudo with options", u"sudo -u nobody sh -c \"ls {files}\""_s,
            {u"sh -c:code"_s});
        // Even after a prefix with an unfamiliar option, the sh -c behind it is still reported.
        row("through a prefix not known", u"unknown-runner --x sh -c \"ls {files}\""_s,
            {u"sh -c:code"_s});
        // Reported as env -S alone; the sh -c inside its string is not listed again.
        row("env -S", u"env -S \"sh -c 'ls {files}'\""_s, {u"env -S:code"_s});
        row("su -c", u"su -c \"ls {files}\" root"_s, {u"su -c:code"_s});
        row("ssh", u"ssh host ls {files}"_s, {u"ssh:code"_s});
        row("trap", u"trap \"rm {files}\" EXIT"_s, {u"trap:code"_s});
        // Two forms in this order: the shell reading the pipe, then the printf writing names into
        // it.
        row("a shell reading a pipe", u"printf 'rm %s\\n' {files} | sh"_s,
            {u"sh:code"_s, u"printf … |:code"_s});
        // Both the shell and the here-document delimiter are reported.
        row("a here-document to a shell", u"bash <<END\nrm {files}\nEND"_s,
            {u"bash:code"_s, u"<<END:code"_s});
        row("a process substitution run", u"bash <(printf 'rm %s\\n' {files})"_s, {u"bash:code"_s});
        // Sourcing a file the command wrote itself is reported as "."; the printf that fills the
        // file is not listed.
        row("a file the command writes, sourced",
            u"printf 'rm %s\\n' {files} > gen.sh; . ./gen.sh"_s, {u".:code"_s});
        row("a file the command writes, run", u"printf 'rm %s\\n' {files} > gen.sh; sh gen.sh"_s,
            {u"sh:code"_s});
        row("source of a substitution", u"source <(printf 'rm %s\\n' {files})"_s,
            {u"source:code"_s});
        row("eval in a function", u"f() { eval \"$1\"; }; f {files}"_s, {u"eval:code"_s});
        row("eval inside a substitution", u"echo \"$(eval echo {files})\""_s, {u"eval:code"_s});
        row("eval inside backquotes", u"echo `eval echo {files}`"_s, {u"eval:code"_s});
        // The script text is static, yet eval inside it reads each "$f" taken from the names. This
        // differs from the sh -c row with "$@", which reports nothing.
        row("a static script that evaluates its arguments",
            u"sh -c 'for f in \"$@\"; do eval \"echo $f\"; done' sh {files}"_s, {u"eval:code"_s});
        // The form is the variable reference "$c", not the eval it holds.
        row("a command held in a variable", u"c=eval; $c echo {files}"_s, {u"$c:code"_s});
        row("python -c", u"python3 -c \"print('{files}')\""_s, {u"python3 -c:code"_s});
        row("perl -ne", u"perl -ne 'print \"{files}\"'"_s, {u"perl -ne:code"_s});
        row("awk program", u"awk 'BEGIN { print \"{files}\" }'"_s, {u"awk:code"_s});
        row("a program that calls a shell", u"perl -e 'system(\"ls $ARGV[0]\")' {files}"_s,
            {u"perl -e:code"_s});
        row("zsh's (e) flag", u"for f in {files}; do print ${(e)f}; done"_s, {u"${(e)…}:code"_s});
        row("bash's @P", u"for f in {files}; do echo \"${f@P}\"; done"_s, {u"${…@P}:code"_s});
        row("an alias for eval", u"alias e=eval\ne echo {files}"_s, {u"alias:code"_s});
        row("sudo -s", u"sudo -s ls {files}"_s, {u"sudo -s:code"_s});
        row("tmux", u"tmux new-window \"ls {files}\""_s, {u"tmux:code"_s});
        // Both the sed with its e flag and the printf feeding the pipe are reported.
        row("sed's e flag", u"printf '%s\\n' {files} | sed 's|^|ls |e'"_s,
            {u"sed:code"_s, u"printf … |:code"_s});
        row("sed's e command", u"printf '%s\\n' {files} | sed -n e"_s,
            {u"sed:code"_s, u"printf … |:code"_s});
        // Each reads a name as an expression or a variable's name.
        row("arithmetic", u"for f in {files}; do n=$(( n + ${#f} )); done"_s,
            {u"$((…)):arithmetic"_s});
        row("an arithmetic test", u"for f in {files}; do [[ $f -eq 0 ]]; done"_s,
            {u"[[:arithmetic"_s});
        // Two forms: declare reads the name as arithmetic, and the word "$f=1" is reported as
        // code.
        row("a name for declare", u"for f in {files}; do declare \"$f=1\"; done"_s,
            {u"declare:arithmetic"_s, u"$f=1:code"_s});
        row("a subscript",
            u"arr=(a b); for x in {files}; do b=${x##*/}; echo \"${arr[$b]}\"; done"_s,
            {u"${…[…]}:arithmetic"_s});
        // The offset b comes from a name; compare the fixed offsets of the substring row, which
        // report nothing.
        row("an offset", u"for x in {files}; do b=${x##*/}; echo \"${x:b:1}\"; done"_s,
            {u"${…:…}:arithmetic"_s});
        // Both the subscript form and the whole word "$arr[$x]" are reported.
        row("zsh's subscript", u"for x in {files}; do echo $arr[$x]; done"_s,
            {u"$…[…]:arithmetic"_s, u"$arr[$x]:code"_s});
        row("an arithmetic loop",
            u"for x in {files}; do for ((i = 0; i < x; i++)); do :; done; done"_s,
            {u"((…)):arithmetic"_s});
        // b is only assigned from f, yet let reading the bare b is still reported.
        row("let of a bare name", u"for f in {files}; do b=${f##*/}; let c=b; done"_s,
            {u"let:arithmetic"_s});
        row("an arithmetic test of a bare name",
            u"for f in {files}; do b=${f##*/}; [[ b -eq 0 ]]; done"_s, {u"[[:arithmetic"_s});
        row("an integer variable", u"typeset -i n; for f in {files}; do n=${f##*/}; done"_s,
            {u"typeset:arithmetic"_s});
        // A printf with a numeric conversion of "$f" is reported as arithmetic.
        row("a number printed by zsh", u"for f in {files}; do printf '%5d' \"$f\"; done"_s,
            {u"printf:arithmetic"_s});
        row("a count zsh shifts by", u"for f in {files}; do shift \"$f\"; done"_s,
            {u"shift:arithmetic"_s});
        // Each puts a name inside a longer text that a program may read as code.
        row("a quoted word", u"script -qc \"echo {files}\" /dev/null"_s, {u"echo {files}:code"_s});
        // The form is the word with its single quotes removed: "alias.x=!echo {files}".
        row("single quotes glued", u"git -c alias.x='!echo {files}' x"_s,
            {u"alias.x=!echo {files}:code"_s});
        // Only the quoted word holding $f is reported, not the foo command around it.
        row("a loop's variable in a quoted word", u"for f in {files}; do foo -e \"run $f\"; done"_s,
            {u"run $f:code"_s});
        row("an option glued to a name", u"for f in {files}; do foo --eval=$f; done"_s,
            {u"--eval=$f:code"_s});
        row("a here-string", u"tclsh <<< \"puts {files}\""_s, {u"<<<:code"_s});
        // A bare $f after <<< is reported like quoted text.
        row("a here-string of a variable", u"for f in {files}; do tclsh <<< $f; done"_s,
            {u"<<<:code"_s});
        row("a here-document", u"tclsh <<E\nputs {files}\nE"_s, {u"<<E:code"_s});
        // Each writes names into a pipe, whose reader gets them as text.
        row("names echoed into a pipe", u"echo {files} | tclsh"_s, {u"echo … |:code"_s});
        // |& counts as a pipe here; the form is still "printf … |".
        row("names printed into a pipe, both streams", u"printf '%s\\n' {files} |& python3"_s,
            {u"printf … |:code"_s});
        row("a loop's variable echoed into a pipe",
            u"for f in {files}; do echo \"$f\" | tclsh; done"_s, {u"echo … |:code"_s});
        // The echo inside a loop whose output is piped is still found.
        row("a loop that echoes into a pipe", u"for f in {files}; do\necho \"$f\"\ndone | tclsh"_s,
            {u"echo … |:code"_s});
        row("a group that echoes into a pipe", u"{ echo start; echo {files}; } | tclsh"_s,
            {u"echo … |:code"_s});
        // print inside a subshell piped onward gives its own form, "print … |".
        row("a subshell that prints into a pipe", u"(cd /tmp && print -l {files}) | tclsh"_s,
            {u"print … |:code"_s});
        row("a case that echoes into a pipe",
            u"for f in {files}; do case $f in *) echo \"$f\";; esac | tclsh; done"_s,
            {u"echo … |:code"_s});
        // Only the printf into the pipe is reported. The sh -c that gets the names through "$@" is
        // not.
        row("xargs sh -c with its arguments",
            u"printf '%s\\0' {files} | xargs -0 sh -c 'wc -c \"$@\"' sh"_s, {u"printf … |:code"_s});
        row("an environment variable of a program", u"for f in {files}; do X=\"$f\" foo; done"_s,
            {u"X=$f:code"_s});
        // Indirection through ${!f} is labelled arithmetic, like zsh's (P) flag below.
        row("an indirect name", u"for f in {files}; do echo \"${!f}\"; done"_s,
            {u"${!…}:arithmetic"_s});
        row("zsh's (P) flag", u"for f in {files}; do print ${(P)f}; done"_s,
            {u"${(P)…}:arithmetic"_s});
        // Each writes names of its own into code.
        row("find -exec sh -c with {}", u"find {files} -exec sh -c 'echo {}' \\;"_s,
            {u"sh -c … {}:splice"_s});
        // xargs -I puts {} into the sh -c text, and the printf pipe is reported as well.
        row("xargs -I", u"printf '%s\\n' {files} | xargs -I{} sh -c 'echo {}'"_s,
            {u"sh -c … {}:splice"_s, u"printf … |:code"_s});
        // The replacement word is whatever follows -I, here NAME, and the form names it.
        row("xargs -I with a word of its own",
            u"printf '%s\\n' {files} | xargs -0 -I NAME bash -c 'wc -c NAME'"_s,
            {u"bash -c … NAME:splice"_s, u"printf … |:code"_s});
        // fd -x splices {} into sh -c the same way find -exec does.
        row("fd -x", u"fd . {files} -x sh -c 'echo {}'"_s, {u"sh -c … {}:splice"_s});
        // The forms that hand names as data.
        row("plain", u"cwebp {files} -o out.webp"_s, {});
        // "$@" hands the names to the script as arguments, so nothing is reported.
        row("sh -c with its arguments", u"sh -c 'ls -l \"$@\"' sh {files}"_s, {});
        // The name reaches sh as a separate {} argument read through "$1", not inside the script
        // text.
        row("find -exec sh -c with its argument",
            u"find {files} -exec sh -c 'ls -l \"$1\"' sh {} \\;"_s, {});
        // A script run by path is not reported, even though it gets the names.
        row("a script of the user's", u"bash ./convert.sh {files}"_s, {});
        row("a file of the user's sourced", u"source venv/bin/activate && python x.py {files}"_s,
            {});
        row("a loop over the names", u"for f in {files}; do convert \"$f\" \"${f%.*}.png\"; done"_s,
            {});
        row("paths made from names",
            u"for f in {files}; do cp \"$f\" \"$HOME/out/${f##*/}-1.bak\"; done"_s, {});
        row("variables set from names", u"for f in {files}; do b=${f##*/} n=\"x $f\"; done"_s, {});
        // Fixed numeric offsets read no name as arithmetic.
        row("a substring at a fixed place",
            u"for f in {files}; do echo \"${f:0:3}\" \"${@:2}\"; done"_s, {});
        row("a count", u"echo $# {files}"_s, {});
        // The pipe does not carry the echoed names, so nothing is reported.
        row("names echoed beside a pipe", u"echo {files}; ls | wc -l"_s, {});
        row("names echoed after a pipe", u"ls | grep -c x; echo {files} || true"_s, {});
        // The pipe carries only wc's output, not the names themselves.
        row("a pipe of what a program makes of the names", u"wc -l {files} | sort -n"_s, {});
        row("an awk program without a shell", u"awk '{ print $1 }' {files}"_s, {});
        row("python running a script", u"python3 resize.py --width 80 {files}"_s, {});
        row("eval of static text", u"eval 'echo \"$@\"'"_s, {});
        // Words after # are a comment, so eval and sh -c there are not reported.
        row("words in a comment", u"ls {files} # eval sh -c"_s, {});
        // The e in the sed expression is replacement text, not sed's e flag.
        row("sed without e", u"sed -i 's/eval/e/g' {files}"_s, {});
        // With the delimiter quoted and the text going to cat, the here-document is plain data.
        row("a here-document that is only data", u"cat <<'END' > notes\neval {files}\nEND"_s, {});
    }
    // described sorts nothing, so the order of the reported forms is part of each check.
    void formsAreFound()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, forms);
        QCOMPARE(described(Tools::secondParses(command)), forms);
    }

    // Where "{files}" stands in the text parsed again, its place is told, so that the
    // names go there as one text for that parse to split.
    void thePlaceOfTheTextIsKnown()
    {
        // Leading spaces and three "{files}": one in sh -c text, one after eval, and a plain one
        // after ";".
        const QString command = u"  sh -c \"ls {files}\" && eval echo {files} x; ls {files}"_s;
        // The checks below read begin and end as offsets into the trimmed command.
        const QString trimmed = command.trimmed();
        const QList<SecondParse> parses = Tools::secondParses(command);
        // Only two parses are expected; the final plain ls reports nothing.
        QCOMPARE(parses.size(), 2);
        // For sh -c the span covers the quoted argument, quotes included.
        QCOMPARE(trimmed.mid(parses[0].begin, parses[0].end - parses[0].begin),
                 u"\"ls {files}\""_s);
        // The eval span covers its arguments up to "x" and stops before the ";".
        QCOMPARE(trimmed.mid(parses[1].begin, parses[1].end - parses[1].begin),
                 u"echo {files} x"_s);
        // The last "{files}" lies in neither span, so contains is false for both.
        QVERIFY(!parses[0].contains(trimmed.lastIndexOf(u"{files}"_s)));
        QVERIFY(!parses[1].contains(trimmed.lastIndexOf(u"{files}"_s)));
    }

    // A command cut anywhere (an open quote, substitution or here-document) is read to
    // its end without a fault; the editor reads every keystroke's text.
    void everyCutOfACommandIsRead()
    {
        // Each command packs many constructs: quotes, substitutions, here-documents, parameter
        // forms and arithmetic.
        const QStringList commands{
            u"sh -c \"$(eval 'x' \\\"{files}\\\")\" <<-'E'\n\t${a:-$(b)}\nE\n`c ${(e)d}` $((e[$f]))"_s,
            u"find {files} -exec sh -c 'echo {}' \\; | xargs -I% bash -c \"$'%'\" ${!x} <(y) $[z]"_s,
            u"a=$(( ${#f} + (1 << 2) )); [[ $a -eq 1 ]] && { . <(p); } || (q) ; alias e='eval x'"_s,
        };
        // Every prefix is tried, from the empty text to the whole command. The results are
        // discarded; the check is only that each call returns.
        for (const QString &command : commands)
            for (qsizetype cut = 0; cut <= command.size(); ++cut)
                Tools::secondParses(command.left(cut));
    }

    // Rows give a path, a kind, and the character expected to be reported, or an empty string when
    // none is.
    void activeCharacters_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("active"); // empty: none
        // Letters, digits and this punctuation (_ - . , + @ % : =) report nothing for Code.
        QTest::newRow("plain") << u"/home/u/Photo_01-2.final,v1+x@y%z:w=q.jpg"_s << Kind::Code
                               << QString();
        QTest::newRow("letters of other scripts")
            << u"/home/u/写真é.png"_s << Kind::Code << QString();
        // Each character is placed between "x" and "y", and the row is named by its code point
        // number. It is the character expected for Code.
        for (const QString &c : {u" "_s, u"$"_s, u"`"_s, u";"_s, u"'"_s, u"\""_s, u"\\"_s,
                                 u"("_s, u"|"_s, u"&"_s, u"<"_s, u"*"_s, u"?"_s,  u"["_s,
                                 u"{"_s, u"~"_s, u"#"_s, u"!"_s, u"^"_s, u"\n"_s, u"\t"_s})
            QTest::addRow("code: %s", qPrintable(QString::number(c.front().unicode())))
                << u"/a/x"_s + c + u"y"_s << Kind::Code << c;
        // A space reports nothing for Arithmetic; brackets, backquotes, a line end and "=" each
        // do.
        QTest::newRow("arithmetic: a space is plain")
            << u"/a/my photo.jpg"_s << Kind::Arithmetic << QString();
        QTest::newRow("arithmetic: a subscript") << u"/a/x[$(id)]"_s << Kind::Arithmetic << u"["_s;
        QTest::newRow("arithmetic: backquotes") << u"/a/x`id`"_s << Kind::Arithmetic << u"`"_s;
        QTest::newRow("arithmetic: a line end") << u"/a/x\ny"_s << Kind::Arithmetic << u"\n"_s;
        QTest::newRow("arithmetic: an assignment") << u"/a/PATH=0"_s << Kind::Arithmetic << u"="_s;
    }
    void activeCharacters()
    {
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QFETCH(QString, active);
        // No active character comes back as an empty optional, which is compared as an empty
        // string.
        const std::optional<QChar> found = Tools::activeCharacter(path, kind);
        QCOMPARE(found ? QString(*found) : QString(), active);
    }
};

VEL_TEST_MAIN_CORE(TestSecondParses)
#include "test_second_parses.moc"
