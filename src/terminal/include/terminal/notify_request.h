#pragma once

#include <QString>

#include <optional>

namespace Terminal {

// What a terminal notification is about: the program waits for the user, or it has
// finished its work.
enum class TerminalNotifyKind
{
    Ask,
    Done,
};

// What happened in the session, which the notification's summary names: a plain bell,
// a program's question or report of being done (a notification request), or silence.
enum class TerminalNoticeEvent
{
    Bell,
    Question,
    Finished,
    Silence,
};

QString rawValue(TerminalNotifyKind kind);
// Exactly "ask" or "done"; anything else is no kind.
std::optional<TerminalNotifyKind> notifyKindFromRaw(const QString &raw);

// Picks the kind from free text by its keywords; asking wins over finishing, and text
// with neither counts as asking, so a notification is never lost as "done".
TerminalNotifyKind classifyNotifyText(const QString &text);

// A request a program sends with the notification escape sequence (OSC 777): the word
// "notify", a title and a body separated by ";", optionally ending in "ask" or "done".
struct TerminalNotifyRequest
{
    std::optional<QString> title;
    QString body;
    TerminalNotifyKind kind = TerminalNotifyKind::Ask;

    friend bool operator==(const TerminalNotifyRequest &, const TerminalNotifyRequest &) = default;

    // The request of a payload (what follows "777;"), or none when it is no request.
    static std::optional<TerminalNotifyRequest> fromOscPayload(const QString &payload);
};

} // namespace Terminal
