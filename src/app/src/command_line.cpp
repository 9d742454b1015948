#include "app/command_line.h"

#include "core/app_language.h"

#include <cstdio>

namespace App {
namespace {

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

CommandLineAnswer refusal(const QString &reason)
{
    return {QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(programName, reason), 2};
}

} // namespace

std::optional<CommandLineAnswer> readCommandLine(const QStringList &arguments,
                                                 ToolkitOptions toolkitOptions)
{
    const bool refuseUnknown = toolkitOptions == ToolkitOptions::Removed;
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
            if (!refuseUnknown) {
                ++i; // the code, whatever it looks like
                continue;
            }
            if (i + 1 >= arguments.size())
                return refusal(QStringLiteral("option --lang needs a language code"));
            const QString code = arguments.at(++i);
            if (!Core::appLanguage(code))
                return refusal(QStringLiteral("no interface language '%1'").arg(code));
            continue;
        }
        if (refuseUnknown && argument.startsWith(QLatin1Char('-')))
            return refusal(QStringLiteral("unknown option '%1'").arg(argument));
    }
    return std::nullopt;
}

int printCommandLineAnswer(const CommandLineAnswer &answer)
{
    const QByteArray text = answer.text.toLocal8Bit();
    std::FILE *stream = answer.exitCode == 0 ? stdout : stderr;
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
    return answer.exitCode;
}

} // namespace App
