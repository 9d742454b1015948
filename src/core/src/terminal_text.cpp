#include "core/terminal_text.h"

#include "platform/path_codec.h"

namespace Core::TerminalText {

QString shellQuotedPaths(const QStringList &paths)
{
    QStringList quoted;
    quoted.reserve(paths.size());
    for (QString path : paths)
        quoted.append(QLatin1Char('\'') + path.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                      QLatin1Char('\''));
    return quoted.join(QLatin1Char(' '));
}

bool isTypeable(const QString &path)
{
    if (Platform::PathCodec::hasUndecodableBytes(path))
        return false;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            return false;
    }
    return true;
}

} // namespace Core::TerminalText
