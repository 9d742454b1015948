/*
 * Gathers the glob patterns of every installed MIME globs2 file except plain endings like '*.txt'.
 * Each file is read whole into a buffer, within a 4 MiB cap, and parsed line by line; one
 * unreadable file makes the whole answer empty.
 */
#include "core/mime_globs.h"

#include "platform/small_file.h"

#include <QBuffer>
#include <QIODevice>
#include <QStandardPaths>

namespace Core {

namespace {

constexpr qint64 longestGlobFile = qint64(4) << 20;
constexpr qint64 longestGlobLine = 1024;

} // namespace

bool isEndingGlob(const QString &pattern)
{
    // '*.txt' is an ending glob, while '*.tar*' and 'README*' are not.
    return pattern.startsWith(QStringLiteral("*.")) && !pattern.mid(2).contains(QLatin1Char('*'));
}

QStringList shapedMimeGlobs(QIODevice &file, qsizetype most)
{
    QStringList globs;
    qint64 read = 0;
    bool inLongLine = false;
    while (!file.atEnd() && read < longestGlobFile && globs.size() < most) {
        // A longer line comes in pieces, none of which is used.
        const QByteArray line = file.readLine(longestGlobLine);
        read += line.size();
        const bool piece = inLongLine;
        // A piece ending with no newline before the device's end starts an overlong line, so it
        // and each following piece up to the newline are skipped.
        inLongLine = !line.endsWith('\n') && !file.atEnd();
        if (piece || inLongLine)
            continue;
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        // A globs2 line reads weight:type:glob, so '50:text/plain:*.txt' yields '*.txt', which is
        // then dropped.
        const QList<QByteArray> parts = trimmed.split(':');
        if (parts.size() < 3)
            continue;
        QString glob = QString::fromUtf8(parts[2]);
        if (!isEndingGlob(glob))
            globs.append(std::move(glob));
    }
    return globs;
}

std::optional<QStringList> installedShapedMimeGlobs(qsizetype mostOfAFile)
{
    const QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                        QStringLiteral("mime/globs2"));
    if (files.isEmpty())
        return std::nullopt;
    QStringList globs;
    for (const QString &path : files) {
        Platform::Result<QByteArray> contents = Platform::readSmallFile(path, longestGlobFile);
        if (!contents)
            return std::nullopt;
        QBuffer file(&*contents);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The cap applies per file, so the total can reach files.size() times mostOfAFile.
        globs += shapedMimeGlobs(file, mostOfAFile);
    }
    return globs;
}

} // namespace Core
