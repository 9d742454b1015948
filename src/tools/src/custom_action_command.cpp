#include "tools/custom_action_command.h"

#include "core/terminal_text.h"

namespace Tools {

namespace {

const QString placeholder = QStringLiteral("{files}");

// Where the shell is while it reads a command line, as far as quoting goes.
enum class Quoting
{
    None,
    Single, // '...': every character literal, no escapes
    Double, // "...": a backslash escapes the next character
    AnsiC   // $'...': a backslash escapes the next character
};

Quoting after(Quoting state, QChar c)
{
    switch (state) {
    case Quoting::None:
        return c == u'\'' ? Quoting::Single : c == u'"' ? Quoting::Double : Quoting::None;
    case Quoting::Single:
    case Quoting::AnsiC:
        return c == u'\'' ? Quoting::None : state;
    case Quoting::Double:
        return c == u'"' ? Quoting::None : state;
    }
    return state;
}

// The command with every unquoted placeholder replaced; `placed` tells whether there was
// one.
QString withPlaceholdersReplaced(const QString &command, const QString &quoted, bool &placed)
{
    QString line;
    line.reserve(command.size() + quoted.size());
    Quoting state = Quoting::None;
    for (qsizetype i = 0; i < command.size();) {
        const QChar c = command[i];
        const bool escapes = state != Quoting::Single;
        if (c == u'\\' && escapes && i + 1 < command.size()) {
            line += QStringView(command).mid(i, 2);
            i += 2;
            continue;
        }
        if (state == Quoting::None && QStringView(command).mid(i).startsWith(placeholder)) {
            line += quoted;
            placed = true;
            i += placeholder.size();
            continue;
        }
        if (state == Quoting::None && c == u'$' && i + 1 < command.size() &&
            command[i + 1] == u'\'') {
            line += QStringLiteral("$'");
            state = Quoting::AnsiC;
            i += 2;
            continue;
        }
        state = after(state, c);
        line += c;
        ++i;
    }
    return line;
}

} // namespace

QString customActionCommandLine(const QString &command, const QStringList &files)
{
    const QString trimmed = command.trimmed();
    const QString quoted = Core::TerminalText::shellQuotedPaths(files);
    bool placed = false;
    const QString line = withPlaceholdersReplaced(trimmed, quoted, placed);
    if (placed || quoted.isEmpty() || line.isEmpty())
        return line;
    return line + QLatin1Char(' ') + quoted;
}

} // namespace Tools
