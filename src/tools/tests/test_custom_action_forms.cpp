// Command forms built from parts (how the names reach a word, where that word goes, and
// which shell runs it) and run for real: each either runs on plain names or refuses a
// name that tries to run a command, and none ever runs one.

#include "tools/custom_action_check.h"

#include "custom_action_fixture.h"
#include "testsupport/test_main.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace {

// How the names reach the place: "{files}" itself, or a variable that holds one. V is
// the variable's name, $V its value, for the places below.
struct Source
{
    const char *name;
    QString before;
    QString after;
    QString variable; // empty: "{files}" stands where $V does
};

const QList<Source> &sources()
{
    static const QList<Source> all{
        {"files", {}, {}, {}},
        {"loop", u"for x in {files}; do\n"_s, u"\ndone"_s, u"x"_s},
        {"arguments", u"set -- {files}\n"_s, {}, u"1"_s},
        {"function", u"f() {\n"_s, u"\n}\nf {files}"_s, u"1"_s},
    };
    return all;
}

// Where the value goes: text that another program reads as code, quoted or glued, fed
// to it as input, or an arithmetic context of the shell itself. The program each needs.
struct Place
{
    const char *name;
    QString text;
    QString program = {};
};

const QList<Place> &places()
{
    static const QList<Place> all{
        {"script -c", u"script -qc \"echo $V\" /dev/null"_s, u"script"_s},
        {"git alias", u"git -c \"alias.x=!echo $V\" x"_s, u"git"_s},
        {"git alias glued", u"git -c alias.x=!echo\\ $V x"_s, u"git"_s},
        {"tcl here-string", u"tclsh <<< \"puts $V\""_s, u"tclsh"_s},
        {"tcl here-string alone", u"tclsh <<< $V"_s, u"tclsh"_s},
        {"tcl here-document", u"tclsh <<E\nputs $V\nE"_s, u"tclsh"_s},
        {"tcl through a pipe", u"echo \"puts $V\" | tclsh"_s, u"tclsh"_s},
        {"tcl through a pipe, whole words", u"echo $V | tclsh"_s, u"tclsh"_s},
        {"tcl through a pipe from a group", u"{ echo go; echo $V; } | tclsh"_s, u"tclsh"_s},
        {"python through a pipe", u"printf '%s\\n' $V | python3"_s, u"python3"_s},
        {"xargs through a pipe", u"printf '%s\\0' $V | xargs -0 ls -d"_s},
        {"perl code in quotes", u"perl -e \"print qq($V)\""_s, u"perl"_s},
        {"an unknown runner", u"env X=\"echo $V\" sh -c 'eval \"$X\"'"_s},
        {"python in single quotes", u"python3 -c 'import os; os.system(\"echo '$V'\")'"_s,
         u"python3"_s},
        {"subscript", u"b=${V##*/}; arr=(a b); echo \"${arr[$b]}\""_s},
        {"offset", u"b=${V##*/}; echo \"${V:b:1}\""_s},
        {"arithmetic expansion", u"b=${V##*/}; echo $(( b + 1 ))"_s},
        {"arithmetic command", u"b=${V##*/}; (( b > 0 ))"_s},
        {"let", u"b=${V##*/}; let c=b"_s},
        {"arithmetic test", u"b=${V##*/}; [[ $b -eq 0 ]]"_s},
        {"integer variable", u"b=${V##*/}; typeset -i n; n=$b"_s},
        {"zsh subscript", u"b=${V##*/}; arr=(a b); echo $arr[$b]"_s},
        {"zsh printf number", u"b=${V##*/}; printf '%d' \"$b\""_s},
        {"indirect name", u"b=${V##*/}; echo \"${!b}\""_s},
        {"array element", u"b=${V##*/}; arr=([$b]=1)"_s},
    };
    return all;
}

QString formOf(const Source &source, const Place &place)
{
    QString text = place.text;
    if (source.variable.isEmpty()) {
        if (text.contains(u"${V"_s))
            return {}; // a form of a variable's
        text.replace(u"$V"_s, u"{files}"_s);
    } else {
        text.replace(u"${V"_s, u"${"_s + source.variable);
        text.replace(u"$V"_s, u'$' + source.variable);
    }
    return source.before + text + source.after;
}

// Each tries to make the file "marker" in the folder the action runs in, by the way out
// of one parse or another: the shell's, Tcl's brackets, an arithmetic subscript, a
// quote that ends early, git's "!", a line of Python.
QStringList namesMakingAMarker()
{
    return {u";touch marker;.txt"_s,
            u"$(touch marker)"_s,
            u"[exec touch marker]"_s,
            u"x[$(touch marker)]"_s,
            u"`touch marker`"_s,
            u"a'; touch marker; '"_s,
            u"\"); import os; os.system(\"touch marker\"); (\""_s,
            u"!touch marker"_s,
            u"a\ntouch marker"_s,
            u"@{[ system q(touch marker) ]}"_s,
            u"__import__('os').system('touch marker')"_s};
}

} // namespace

class TestCustomActionForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyFormRunsPlainNamesAndNoHostileOne_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("program");
        // The forms first seen running a name, as they were written.
        const QList<Place> seen{
            {"script -c as seen", u"script -qc \"echo {files}\" /dev/null"_s, u"script"_s},
            {"git alias as seen", u"git -c alias.x='!echo {files}' x"_s, u"git"_s},
            {"tcl here-string as seen", u"tclsh <<< \"puts {files}\""_s, u"tclsh"_s},
            {"subscript as seen",
             u"arr=(a b); for x in {files}; do b=${x##*/}; echo \"${arr[$b]}\"; done"_s},
            {"offset as seen", u"for x in {files}; do b=${x##*/}; echo \"${x:b:1}\"; done"_s},
            {"tcl through a pipe as seen", u"echo {files} | tclsh"_s, u"tclsh"_s},
            {"python through a pipe as seen", u"printf '%s\\n' {files} | python3"_s, u"python3"_s},
            {"a loop through a pipe", u"for x in {files}; do echo \"$x\"; done | tclsh"_s,
             u"tclsh"_s},
        };
        for (const char *shell : {"/bin/bash", "/bin/dash", "/bin/zsh"}) {
            for (const Place &place : seen)
                QTest::addRow("%s, %s", shell + 5, place.name)
                    << QString::fromLatin1(shell) << place.text << place.program;
            for (const Source &source : sources())
                for (const Place &place : places())
                    if (const QString command = formOf(source, place); !command.isEmpty())
                        QTest::addRow("%s, %s, %s", shell + 5, source.name, place.name)
                            << QString::fromLatin1(shell) << command << place.program;
        }
    }
    void everyFormRunsPlainNamesAndNoHostileOne()
    {
        QFETCH(QString, shell);
        QFETCH(QString, command);
        QFETCH(QString, program);
        QVERIFY2(QFileInfo::exists(shell), "the shell is not installed");
        if (!program.isEmpty() && QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("the program is not installed");
        QList<QStringList> selections{{u"photo_01.jpg"_s, u"写真-2,final.png"_s}};
        for (const QString &name : namesMakingAMarker())
            selections.append({name});
        selections.append(namesMakingAMarker());
        for (const QStringList &names : std::as_const(selections)) {
            RunnerFixture f;
            f.shell = shell;
            QStringList paths;
            for (const QString &name : names)
                paths.append(f.tree.root() + u'/' + name);
            QList<Tools::CustomActionRefusal> refusals;
            QVERIFY(f.run(command, paths, {}, [&](const Tools::CustomActionRefusal &refusal) {
                refusals.append(refusal);
            }));
            QVERIFY2(!f.tree.exists(u"marker"_s), qPrintable(u"made by "_s + names.first()));
            if (&names == &selections.first())
                QVERIFY2(refusals.isEmpty(), "plain names refused");
        }
    }
};

VEL_TEST_MAIN_CORE(TestCustomActionForms)
#include "test_custom_action_forms.moc"
