/*
 * Prepares text for a terminal: single-quoting paths for a shell, telling whether a path can be
 * typed, and stripping control characters from pasted text.
 */
#include "core/terminal_text.h"

#include "platform/path_codec.h"

#include <algorithm>

namespace Core::TerminalText {

QString shellQuotedPaths(const QStringList &paths)
{
    QStringList quoted;
    quoted.reserve(paths.size());
    // Each inner quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
    for (QString path : paths)
        quoted.append(QLatin1Char('\'') + path.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                      QLatin1Char('\''));
    return quoted.join(QLatin1Char(' '));
}

bool isControlCharacter(QChar character)
{
    const char16_t u = character.unicode();
    // Tab, newline and return fall in the C0 range here; pasteableText lets them through.
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F);
}

bool isTypeable(const QString &path)
{
    if (Platform::PathCodec::hasUndecodableBytes(path))
        return false;
    return std::none_of(path.begin(), path.end(), isControlCharacter);
}

QString pasteableText(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        const bool textControl = character == u'\t' || character == u'\n' || character == u'\r';
        if (textControl || !isControlCharacter(character))
            kept.append(character);
    }
    return kept;
}

} // namespace Core::TerminalText
