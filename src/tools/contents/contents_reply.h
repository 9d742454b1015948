#pragma once

// The contents helper's protocol. A request is a file's lower-case extension as one
// packet on the helper's standard input, carrying the file open (the helper never looks
// a name up itself). The reply, on its standard output, is the four bytes "VRC1", the
// length of the text in UTF-8 bytes as four bytes (the most significant first), then the
// text; "VRN1" instead of "VRC1" says that the file held a picture to recognise and the
// recognition's language data is not installed (the text is what was read without it). The reader
// takes anything else for no text: a reply cut short, a length that does not match, a text longer
// than the reader keeps or not UTF-8 all come from a helper that a hostile file crashed or fooled.

#include "tools/content_text_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace Tools::ContentsReply {

inline constexpr char tag[] = "VRC1";
inline constexpr char withoutRecognitionTag[] = "VRN1";
inline constexpr qsizetype headerSize = 8;
// A UTF-16 unit takes at most three bytes in UTF-8 (a character of four takes two units).
inline constexpr qsizetype longestTextBytes = 3 * ContentsTextReader::longestText;
inline constexpr qint64 longestReply = headerSize + longestTextBytes;

// The date and the title are found near a document's start, and a destination from the
// words there: a longer text is cut, so that a log of tens of megabytes costs the search
// no more than a few pages do. The cut falls between two characters.
inline QString beginning(QString text)
{
    if (text.size() <= ContentsTextReader::longestText)
        return text;
    text.truncate(ContentsTextReader::longestText);
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

inline QByteArray encode(const QString &text, bool recognitionMissing = false)
{
    const QByteArray utf8 = beginning(text).toUtf8();
    QByteArray reply(headerSize, '\0');
    std::copy_n(recognitionMissing ? withoutRecognitionTag : tag, 4, reply.data());
    qToBigEndian<quint32>(quint32(utf8.size()), reply.data() + 4);
    return reply + utf8;
}

// The length of the whole reply once its header has come; -1 before, and for a header
// that is not one (the reply is then refused whatever follows).
inline qsizetype length(const QByteArray &received)
{
    if (received.size() < headerSize)
        return -1;
    if (!received.startsWith(tag) && !received.startsWith(withoutRecognitionTag))
        return headerSize;
    return headerSize +
           qsizetype(std::min<quint32>(qFromBigEndian<quint32>(received.constData() + 4),
                                       quint32(longestTextBytes + 1)));
}

inline std::optional<ContentsTextReader::Reading> decode(const QByteArray &reply)
{
    const bool recognitionMissing = reply.startsWith(withoutRecognitionTag);
    if (reply.size() < headerSize || (!reply.startsWith(tag) && !recognitionMissing))
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(reply.constData() + 4);
    if (length > longestTextBytes || qsizetype(length) != reply.size() - headerSize)
        return std::nullopt;
    // Stateless, so that a character cut off at the end is an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(reply).sliced(headerSize));
    if (decoder.hasError() || text.size() > ContentsTextReader::longestText)
        return std::nullopt;
    return ContentsTextReader::Reading{std::move(text), recognitionMissing};
}

} // namespace Tools::ContentsReply
