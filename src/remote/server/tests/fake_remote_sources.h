/*
 * FakeTerminals serves its public sessions list and appends every input, resize and restore call
 * to a public list. FakeFiles answers shelf and list requests at once from its public data, and
 * parks preview requests until answerPreviews runs. Tests fill these public members directly,
 * drive the hub, and then inspect them. openAll turns the sealed texts the hub produced back into
 * messages, using the same token.
 */
#pragma once

#include "core/remote_terminal_source.h"
#include "remote_protocol/remote_file_source.h"
#include "remote_protocol/remote_messages.h"
#include "remote_protocol/remote_sealer.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <optional>
#include <utility>

// Stand-ins for the terminal session store and the file provider that record every call.
class FakeTerminals final : public QObject, public Core::RemoteTerminalSource
{
public:
    QList<Core::RemoteTerminalInfo> sessions;
    QList<QPair<QString, QByteArray>> inputs;
    QStringList resizes;  // "path colsxrows"
    QStringList restores; // paths

    void add(const QString &path)
    {
        Core::RemoteTerminalInfo info;
        info.path = path;
        sessions.append(info);
    }
    void remove(const QString &path)
    {
        sessions.removeIf([&](const Core::RemoteTerminalInfo &i) { return i.path == path; });
    }

    // Returns a copy, so later add or remove calls change only what the next call returns.
    QList<Core::RemoteTerminalInfo> remoteSessions() const override { return sessions; }
    QByteArray remoteSnapshot(const QString &path) const override
    {
        for (const auto &info : sessions) {
            if (info.path == path)
                return "screen of " + path.toUtf8() + " at " + QByteArray::number(info.cols);
        }
        return {};
    }
    void remoteInput(const QString &path, const QByteArray &data) override
    {
        inputs.append({path, data});
    }
    void remoteResize(const QString &path, qint64 cols, qint64 rows) override
    {
        // The call is recorded even for an unknown path, but only listed sessions take the new
        // size.
        resizes.append(QStringLiteral("%1 %2x%3").arg(path).arg(cols).arg(rows));
        for (auto &info : sessions) {
            if (info.path == path) {
                info.cols = cols;
                info.rows = rows;
            }
        }
    }
    void remoteRestoreSize(const QString &path) override { restores.append(path); }
};

class FakeFiles final : public QObject, public Remote::Protocol::RemoteFileSource
{
public:
    QList<Remote::Protocol::RemoteShelfSection> sections;
    QMap<QString, QList<Remote::Protocol::RemoteEntry>> folders;
    QStringList reveals;
    // Preview replies held back until the test answers them.
    QList<QPair<QString, PreviewReply>> pendingPreviews;

    void shelf(ShelfReply reply) override { reply(sections); }
    void list(const QString &folder, ListReply reply) override
    {
        // An unknown folder is answered with no value, while a known but empty folder is answered
        // with an empty list.
        if (!folders.contains(folder))
            return reply(std::nullopt);
        reply(folders.value(folder));
    }
    void reveal(const QString &path) override { reveals.append(path); }
    void preview(const QString &path, PreviewReply reply) override
    {
        pendingPreviews.append({path, std::move(reply)});
    }
    void answerPreviews()
    {
        // The pending list is swapped out first, so a reply that queues another preview adds to
        // the next batch instead of the list being walked.
        const auto pending = std::exchange(pendingPreviews, {});
        for (const auto &[path, reply] : pending)
            reply(
                Remote::Protocol::RemoteInbound::PreviewText{path, QStringLiteral("text"), false});
    }
};

// What a companion would read from the texts the hub sent it.
inline QList<Remote::Protocol::RemoteInbound> openAll(const QString &token,
                                                      const QStringList &sealed)
{
    const Remote::Protocol::RemoteSealer sealer(token);
    QList<Remote::Protocol::RemoteInbound> out;
    for (const QString &text : sealed) {
        // Texts that fail to open or decode are skipped without notice, so the result can be
        // shorter than the input.
        if (const auto opened = sealer.open(text)) {
            if (auto message = Remote::Protocol::RemoteInbound::decode(*opened))
                out.append(*message);
        }
    }
    return out;
}
