#include "tools/custom_action_command.h"

#include "tools/second_parses.h"

#include "shell_words.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace Tools {

namespace {

using namespace Qt::StringLiterals;

const QString placeholder = u"{files}"_s;

// Where the shell is while it reads the script, as far as the placeholder goes.
enum class Context
{
    Code,         // the words of a command
    Substitution, // $(...): words again, until its closing parenthesis
    Arithmetic,   // $((...))
    Backquotes,   // `...`
    Double,       // "...": a backslash escapes the next character
    Single,       // '...': every character literal, no escapes
    AnsiC         // $'...': a backslash escapes the next character
};

struct Frame
{
    Context context;
    int parentheses = 0; // open inside $(...) or $((...))
};

// The shell's way to write all parameters where the placeholder stands: each its own
// word ("$@"), or, where a shell or eval parses the text again, one text separated by
// spaces for that parse to split ("$*"; a name is checked to hold nothing that parse
// could run before the action may start, customActionRefusal).
QString parametersIn(Context context, bool joined)
{
    const QString all = joined ? u"$*"_s : u"$@"_s;
    switch (context) {
    case Context::Arithmetic:
        // The shell evaluates what a parameter holds there, and bash runs "$(...)" in an
        // array index: a name must never get there.
        return placeholder;
    case Context::Double:
        return all;
    case Context::Single:
        return u"'\""_s + all + u"\"'"_s;
    case Context::AnsiC:
        return u"'\""_s + all + u"\"$'"_s;
    default:
        return u'"' + all + u'"';
    }
}

// Reads the command once, front to back, keeping track of quotes, substitutions,
// comments and here-documents, and writes it out with each placeholder replaced.
class ScriptWriter
{
public:
    ScriptWriter(QStringView command, QList<SecondParse> parses)
        : m_in(command), m_parses(std::move(parses))
    {
        m_stack.push_back({Context::Code});
    }

    QString write()
    {
        while (m_at < m_in.size())
            step();
        return m_out;
    }
    bool placed() const { return m_placed; }

private:
    bool ahead(QStringView text) const { return m_in.sliced(m_at).startsWith(text); }
    void copy(qsizetype count)
    {
        count = std::min(count, m_in.size() - m_at);
        m_out += m_in.sliced(m_at, count);
        m_at += count;
    }
    void enter(Context context, qsizetype opening)
    {
        m_stack.push_back({context});
        copy(opening);
    }
    void leave(qsizetype closing)
    {
        if (m_stack.size() > 1)
            m_stack.pop_back();
        copy(closing);
    }

    void step()
    {
        const Context context = m_stack.back().context;
        if (ahead(placeholder)) {
            const bool parsedAgain =
                std::any_of(m_parses.cbegin(), m_parses.cend(),
                            [this](const SecondParse &parse) { return parse.contains(m_at); });
            m_out += parametersIn(context, parsedAgain);
            m_placed = true;
            m_at += placeholder.size();
            return;
        }
        switch (context) {
        case Context::Single:
            return m_in[m_at] == u'\'' ? leave(1) : copy(1);
        case Context::AnsiC:
            return m_in[m_at] == u'\\' ? copy(2) : m_in[m_at] == u'\'' ? leave(1) : copy(1);
        case Context::Double:
            return stepInDoubleQuotes();
        default:
            return stepInCode();
        }
    }

    // Substitutions open inside double quotes too.
    bool enteredSubstitution()
    {
        if (ahead(u"$(("))
            enter(Context::Arithmetic, 3);
        else if (ahead(u"$("))
            enter(Context::Substitution, 2);
        else if (m_in[m_at] == u'`' && m_stack.back().context != Context::Backquotes)
            enter(Context::Backquotes, 1);
        else
            return false;
        return true;
    }

    void stepInDoubleQuotes()
    {
        const QChar c = m_in[m_at];
        if (c == u'\\')
            copy(2);
        else if (c == u'"')
            leave(1);
        else if (!enteredSubstitution())
            copy(1);
    }

    void stepInCode()
    {
        const QChar c = m_in[m_at];
        Frame &frame = m_stack.back();
        const bool inParentheses =
            frame.context == Context::Substitution || frame.context == Context::Arithmetic;
        if (c == u'\\')
            copy(2);
        else if (c == u'\'')
            enter(Context::Single, 1);
        else if (ahead(u"$'"))
            enter(Context::AnsiC, 2);
        else if (ahead(u"$\"") || c == u'"')
            enter(Context::Double, c == u'"' ? 1 : 2);
        else if (enteredSubstitution())
            return;
        else if (c == u'`')
            leave(1);
        else if (inParentheses && (c == u'(' || c == u')'))
            parenthesis(frame);
        else if (frame.context == Context::Arithmetic)
            copy(1); // "<<" is a shift there, "#" a base
        else
            stepInCommandText(c);
    }

    // Outside arithmetic, a comment, a here-document and a line end have their meaning.
    void stepInCommandText(QChar c)
    {
        if (c == u'#' && (m_at == 0 || endsShellWord(m_in[m_at - 1])))
            comment();
        else if (ahead(u"<<<"))
            copy(3); // a here-string: its word follows on the same line
        else if (ahead(u"<<"))
            hereDocumentOperator();
        else if (c == u'\n')
            lineBreak();
        else
            copy(1);
    }

    // Parentheses nest inside $(...) and $((...)); the one that is not matched closes it.
    void parenthesis(Frame &frame)
    {
        if (m_in[m_at] == u'(') {
            ++frame.parentheses;
            copy(1);
        } else if (frame.parentheses > 0) {
            --frame.parentheses;
            copy(1);
        } else {
            leave(frame.context == Context::Arithmetic && ahead(u"))") ? 2 : 1);
        }
    }

    void lineBreak()
    {
        copy(1);
        hereDocumentTexts();
    }

    // A comment runs to the end of its line; a placeholder in it counts as placed.
    void comment()
    {
        qsizetype end = m_in.indexOf(u'\n', m_at);
        if (end < 0)
            end = m_in.size();
        m_placed = m_placed || m_in.sliced(m_at, end - m_at).contains(placeholder);
        copy(end - m_at);
    }

    // "<<WORD" or "<<-WORD": the text follows from the next line on, up to a line that
    // is the word with its quotes removed.
    void hereDocumentOperator()
    {
        copy(2);
        HereDocument document;
        document.stripsTabs = ahead(u"-");
        if (document.stripsTabs)
            copy(1);
        while (m_at < m_in.size() && (m_in[m_at] == u' ' || m_in[m_at] == u'\t'))
            copy(1);
        while (m_at < m_in.size() && !endsShellWord(m_in[m_at])) {
            const QChar c = m_in[m_at];
            if (c == u'\\') {
                document.expands = false;
                document.delimiter += m_in.sliced(m_at + 1).left(1);
                copy(2);
            } else if (c == u'\'' || c == u'"') {
                document.expands = false;
                qsizetype end = m_in.indexOf(c, m_at + 1);
                if (end < 0)
                    end = m_in.size();
                document.delimiter += m_in.sliced(m_at + 1, end - m_at - 1);
                copy(end + 1 - m_at);
            } else {
                document.delimiter += c;
                copy(1);
            }
        }
        if (!document.delimiter.isEmpty())
            m_pending.append(document);
    }

    // After a line break: the texts of the here-documents that the line announced.
    void hereDocumentTexts()
    {
        for (const HereDocument &document : std::exchange(m_pending, {})) {
            bool ended = false;
            while (!ended && m_at < m_in.size()) {
                qsizetype end = m_in.indexOf(u'\n', m_at);
                if (end < 0)
                    end = m_in.size();
                const QStringView line = m_in.sliced(m_at, end - m_at);
                ended = document.endsAt(line);
                if (ended || !document.expands) {
                    m_placed = m_placed || (!ended && line.contains(placeholder));
                    m_out += line;
                } else {
                    writeExpandedLine(line);
                }
                m_at = end;
                copy(1);
            }
        }
    }

    // A line of a here-document that the shell expands, as in double quotes.
    void writeExpandedLine(QStringView line)
    {
        for (qsizetype i = 0; i < line.size();) {
            if (line.sliced(i).startsWith(placeholder)) {
                m_out += parametersIn(Context::Double, false);
                m_placed = true;
                i += placeholder.size();
            } else {
                const qsizetype count =
                    line[i] == u'\\' ? std::min<qsizetype>(2, line.size() - i) : 1;
                m_out += line.sliced(i, count);
                i += count;
            }
        }
    }

    QStringView m_in;
    QList<SecondParse> m_parses;
    qsizetype m_at = 0;
    QString m_out;
    std::vector<Frame> m_stack;
    QList<HereDocument> m_pending;
    bool m_placed = false;
};

// Where the files go when the command does not place them: at its end, but before the
// "&", ";" or "|" that ends it. After such an operator the paths would be a command of
// their own, and the first selected file would run as a program: "gimp &" would start
// gimp without files and then run the file. An operator inside a word (quoted or
// escaped) is text, and one with no word before it is left as it is.
qsizetype filesPlace(const QString &script)
{
    qsizetype at = script.size();
    const auto endsCommand = [](QChar c) {
        return c == u'&' || c == u';' || c == u'|' || c.isSpace();
    };
    while (at > 0 && endsCommand(script[at - 1]))
        --at;
    if (at == script.size())
        return at;
    qsizetype lastWordEnd = 0;
    for (const ShellCommand &words : readShellScript(script).commands)
        for (const ShellWord &word : words)
            lastWordEnd = std::max(lastWordEnd, word.end);
    return lastWordEnd > 0 && at >= lastWordEnd ? at : script.size();
}

} // namespace

QString customActionScript(const QString &command, bool withFiles)
{
    const QString trimmed = command.trimmed();
    ScriptWriter writer(trimmed, secondParses(trimmed));
    QString script = writer.write();
    if (!writer.placed() && withFiles && !script.isEmpty())
        script.insert(filesPlace(script), u" \"$@\""_s);
    return script;
}

QString customActionShell(const QString &loginShell)
{
    static const QStringList posixShells{u"sh"_s,    u"bash"_s, u"dash"_s, u"zsh"_s, u"ksh"_s,
                                         u"ksh93"_s, u"mksh"_s, u"lksh"_s, u"ash"_s, u"yash"_s};
    const QString name = loginShell.section(u'/', -1);
    if (loginShell.startsWith(u'/') && posixShells.contains(name))
        return loginShell;
    return u"/bin/sh"_s;
}

QStringList customActionArguments(const QString &shell, const QString &script,
                                  const QStringList &files)
{
    return QStringList{u"-lc"_s, script, shell.section(u'/', -1)} + files;
}

} // namespace Tools
