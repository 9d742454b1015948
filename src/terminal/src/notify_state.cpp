/*
 * Suppresses repeated notifications per terminal key by comparing a signature made of the kind and
 * a normalised body against the last one sent. It also picks the keys that have gone idle long
 * enough to notify. forget drops a key from every set and map the state keeps.
 */
#include "terminal/notify_state.h"

namespace Terminal {
namespace {

QString fromCodePoints(const uint *codePoints, qsizetype count)
{
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints), count);
}

bool isSignatureSeparator(char32_t codePoint)
{
    // A code point counts as a separator if it is whitespace, lies in 0x2500–0x257F, or appears in
    // this list.
    static const QList<uint> separators =
        QStringLiteral("*#>|\u30FB-\u2010\u2011\u2012\u2013\u2014\u2015•●○◯⏺✻✽·")
            .toUcs4();
    return QChar::isSpace(codePoint) || (codePoint >= 0x2500 && codePoint <= 0x257F) ||
           separators.contains(codePoint);
}

} // namespace

QString normalizedNotifyText(const std::optional<QString> &body)
{
    if (!body)
        return {};
    // Separators become spaces, runs of spaces collapse, and the result is lowercased. For
    // example, "● Done — ok" becomes "done ok"; a missing body gives an empty string.
    QList<uint> codePoints = body->toUcs4();
    for (uint &codePoint : codePoints) {
        if (isSignatureSeparator(codePoint))
            codePoint = U' ';
    }
    const QStringList words = fromCodePoints(codePoints.constData(), codePoints.size())
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.join(QLatin1Char(' ')).toLower();
}

bool TerminalNotifyState::shouldNotify(const QString &key, TerminalNotifyKind kind,
                                       const std::optional<QString> &body)
{
    // The U+0001 between kind and text keeps the two parts from running together.
    const QString signature = rawValue(kind) + QChar(0x0001) + normalizedNotifyText(body);
    const auto found = lastNotified.constFind(key);
    if (found != lastNotified.constEnd() && *found == signature)
        return false;
    // The signature is recorded only when a notification goes out, so an identical repeat for the
    // same key returns false.
    lastNotified.insert(key, signature);
    return true;
}

QStringList TerminalNotifyState::idleCandidates(TimePoint now, const QSet<QString> &running,
                                                std::chrono::duration<double> threshold) const
{
    QStringList candidates;
    // A threshold of zero or less yields no candidates.
    if (threshold.count() <= 0)
        return candidates;
    for (const QString &key : idleArmed) {
        const auto output = lastOutputAt.constFind(key);
        // Skips keys that signal precisely, are not running, are not engaged, were already
        // idle-notified, or have no recorded output.
        if (preciseSignaler.contains(key) || !running.contains(key) || !engaged.contains(key) ||
            idleNotified.contains(key) || output == lastOutputAt.constEnd())
            continue;
        // A key qualifies once the time since its last output reaches the threshold.
        if (now - *output >= threshold)
            candidates.append(key);
    }
    return candidates;
}

void TerminalNotifyState::forget(const QString &key)
{
    typed.remove(key);
    engaged.remove(key);
    preciseSignaler.remove(key);
    idleArmed.remove(key);
    idleNotified.remove(key);
    lastOutputAt.remove(key);
    lastBellAt.remove(key);
    lastNotified.remove(key);
}

} // namespace Terminal
