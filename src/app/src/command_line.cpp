/*
 * Checks the command line before the toolkit starts, and answers help, version or a refusal as
 * text with an exit code. readCommandLine walks the arguments after the program name and stops at
 * "--". When asked to, it skips known toolkit options together with their values. Any other
 * argument that starts with a dash is refused. printCommandLineAnswer writes the answer to
 * standard output for exit code 0 and to standard error otherwise.
 */
#include "app/command_line.h"

#include "core/app_language.h"

#include <cstdio>

namespace App {
namespace {

using namespace Qt::StringLiterals;

const QString programName = QStringLiteral("velmora");

QString helpText()
{
    return QStringLiteral(
               "Usage: %1 [--lang CODE] [--] [LOCATION...]\n"
               "Opens each folder in a tab of a file manager with a terminal beside it, and each "
               "file in its folder, selected.\n"
               "A LOCATION is a path or a file:// URI. When Velmora runs already, it is handed "
               "the locations and this start ends.\n"
               "\n"
               "Options:\n"
               "  --lang CODE  the interface's language for this run (ja, en, de, ..., system)\n"
               "  -h, --help   show this help and exit\n"
               "  --version    show the version and exit\n"
               "  --           every later argument is a location\n"
               "The toolkit's options (-platform NAME, -style NAME, ...) are accepted too.\n"
               "See velmora(1).\n")
        .arg(programName);
}

// A refusal always has exit code 2 and ends by pointing at --help.
CommandLineAnswer refusal(const QString &reason)
{
    return {QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(programName, reason), 2};
}

// How many arguments a toolkit option takes up, itself included; 0 when the toolkit does
// not know it. These are the options the toolkit reads before it takes them out of the
// command line: knowing them lets an unknown option be refused before the toolkit starts,
// which without a display would otherwise abort instead of saying what was wrong.
int toolkitOptionLength(QStringView argument)
{
    static const QStringList flags = {u"-reverse"_s, u"-widgetcount"_s, u"-nograb"_s, u"-dograb"_s,
                                      u"-sync"_s};
    static const QStringList withValue = {
        u"-style"_s,         u"-stylesheet"_s, u"-platform"_s,        u"-platformpluginpath"_s,
        u"-platformtheme"_s, u"-plugin"_s,     u"-qwindowgeometry"_s, u"-qwindowicon"_s,
        u"-qwindowtitle"_s,  u"-session"_s,    u"-display"_s,         u"-geometry"_s,
        u"-title"_s,         u"-name"_s,       u"-qmljsdebugger"_s,   u"-dialogs"_s,
        u"-fontengine"_s};
    // The toolkit reads "--platform" as "-platform".
    const QStringView option = argument.startsWith(u"--") ? argument.mid(1) : argument;
    if (flags.contains(option))
        return 1;
    if (withValue.contains(option))
        return 2;
    // The -option=value form takes a single argument. "-style=NAME" counts as 1, while "-style
    // NAME" counts as 2.
    const qsizetype equals = option.indexOf(u'=');
    if (equals > 0 && withValue.contains(option.left(equals)))
        return 1;
    return 0;
}

} // namespace

std::optional<CommandLineAnswer> readCommandLine(const QStringList &arguments,
                                                 ToolkitOptions toolkitOptions)
{
    // Index 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--")
            break;
        if (argument == u"--help" || argument == u"-h")
            return CommandLineAnswer{helpText(), 0};
        if (argument == u"--version")
            return CommandLineAnswer{
                QStringLiteral("%1 %2\n").arg(programName, QStringLiteral(VELMORA_VERSION)), 0};
        if (argument == u"--lang") {
            if (i + 1 >= arguments.size())
                return refusal(QStringLiteral("option --lang needs a language code"));
            // The code is only checked here; nothing keeps it.
            const QString code = arguments.at(++i);
            if (!Core::appLanguage(code))
                return refusal(QStringLiteral("no interface language '%1'").arg(code));
            continue;
        }
        if (toolkitOptions == ToolkitOptions::Present) {
            // i also skips the option's value, so that value is never read as an option or a
            // location.
            if (const int length = toolkitOptionLength(argument); length > 0) {
                i += length - 1;
                continue;
            }
        }
        // A lone "-" is refused like any other dash argument. Arguments without a dash are
        // locations and are passed over.
        if (argument.startsWith(QLatin1Char('-')))
            return refusal(QStringLiteral("unknown option '%1'").arg(argument));
    }
    // No answer means the start goes on.
    return std::nullopt;
}

int printCommandLineAnswer(const CommandLineAnswer &answer)
{
    // The text is converted to the locale's encoding before it is written as raw bytes.
    const QByteArray text = answer.text.toLocal8Bit();
    std::FILE *stream = answer.exitCode == 0 ? stdout : stderr;
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
    return answer.exitCode;
}

} // namespace App
