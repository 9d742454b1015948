/*
 * Reads "notify;title;body…;kind" OSC payloads into a notification request, sorting it as Ask or
 * Done. When the last field names a kind it is used; otherwise the kind comes from keyword
 * matching over the title and body. The mapping between kinds and their raw names is shared with
 * the notification state code.
 */
#include "terminal/notify_request.h"

#include <QStringList>

namespace Terminal {
namespace {

const QStringList &askKeywords()
{
    // All lowercase, because matching runs on lowercased text.
    static const QStringList words{
        QStringLiteral("permission"),
        QStringLiteral("approve"),
        QStringLiteral("approval"),
        QStringLiteral("confirm"),
        QStringLiteral("waiting for your input"),
        QStringLiteral("waiting for input"),
        QStringLiteral("needs your"),
        QStringLiteral("your input"),
        QStringLiteral("authorize"),
        QStringLiteral("確認"),
        QStringLiteral("許可"),
        QStringLiteral("承認"),
        QStringLiteral("入力待ち"),
        QStringLiteral("待って"),
        QStringLiteral("選んで"),
        QStringLiteral("よろしい"),
    };
    return words;
}

const QStringList &doneKeywords()
{
    static const QStringList words{
        QStringLiteral("completed"), QStringLiteral("complete"), QStringLiteral("finished"),
        QStringLiteral("finish"),    QStringLiteral("done"),     QStringLiteral("success"),
        QStringLiteral("all set"),   QStringLiteral("完了"),     QStringLiteral("終わり"),
        QStringLiteral("終了"),      QStringLiteral("済み"),     QStringLiteral("できました"),
    };
    return words;
}

// Plain substring search, so "done" also matches inside longer words.
bool containsAny(const QString &text, const QStringList &words)
{
    for (const QString &word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

} // namespace

QString rawValue(TerminalNotifyKind kind)
{
    return kind == TerminalNotifyKind::Done ? QStringLiteral("done") : QStringLiteral("ask");
}

std::optional<TerminalNotifyKind> notifyKindFromRaw(const QString &raw)
{
    if (raw == QLatin1String("ask"))
        return TerminalNotifyKind::Ask;
    if (raw == QLatin1String("done"))
        return TerminalNotifyKind::Done;
    return std::nullopt;
}

TerminalNotifyKind classifyNotifyText(const QString &text)
{
    // Ask keywords are checked first, so text matching both lists is Ask, and text matching
    // neither is Ask too.
    const QString lower = text.toLower();
    if (containsAny(lower, askKeywords()))
        return TerminalNotifyKind::Ask;
    if (containsAny(lower, doneKeywords()))
        return TerminalNotifyKind::Done;
    return TerminalNotifyKind::Ask;
}

std::optional<TerminalNotifyRequest> TerminalNotifyRequest::fromOscPayload(const QString &payload)
{
    QStringList fields = payload.split(QLatin1Char(';'));
    // Needs at least two fields, and the first must be exactly "notify", matched case-sensitively.
    if (fields.size() < 2 || fields.first() != QLatin1String("notify"))
        return std::nullopt;
    const QString rawTitle = fields.at(1);
    QStringList rest = fields.mid(2);
    std::optional<TerminalNotifyKind> kind;
    if (!rest.isEmpty()) {
        // The last field is compared case-insensitively and removed only when it names a kind. For
        // example, "notify;Build;tests;Done" gives title "Build", body "tests" and kind Done,
        // while "notify;Hi;a;b" keeps the body "a;b" and classifies it from "Hi a;b".
        kind = notifyKindFromRaw(rest.last().toLower());
        if (kind)
            rest.removeLast();
    }
    TerminalNotifyRequest request;
    request.body = rest.join(QLatin1Char(';'));
    // An empty title field leaves the title at its default.
    if (!rawTitle.isEmpty())
        request.title = rawTitle;
    // The classification is computed even when an explicit kind is present, because value_or's
    // argument is always evaluated.
    request.kind = kind.value_or(classifyNotifyText(rawTitle + QLatin1Char(' ') + request.body));
    return request;
}

} // namespace Terminal
