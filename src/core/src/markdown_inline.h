#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Core::MarkdownToHTML::Detail {

// UTF-8 text written by appending, without the toolkit's checks on every call: it grows
// in steps of half its size and is cut to its length when taken. A page is written in
// tens of thousands of small pieces, where those checks would cost more than the copying.
class ByteBuffer
{
public:
    explicit ByteBuffer(qsizetype expected = 0) { reserve(expected); }

    void append(const char *data, qsizetype size)
    {
        // An empty view may carry no data at all, which memcpy must not be given.
        if (size <= 0)
            return;
        ensure(size);
        std::memcpy(m_data + m_size, data, size_t(size));
        m_size += size;
    }
    void append(QByteArrayView text) { append(text.data(), text.size()); }
    void append(char c)
    {
        ensure(1);
        m_data[m_size++] = c;
    }
    // A fixed text, its length known when compiling.
    template <size_t N> void appendLiteral(const char (&text)[N]) { append(text, N - 1); }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const char *data() const { return m_data; }
    QByteArrayView view(qsizetype start, qsizetype length) const
    {
        return QByteArrayView(m_data + start, length);
    }
    void truncate(qsizetype size) { m_size = std::min(size, m_size); }
    QByteArray take()
    {
        m_text.truncate(m_size);
        m_data = nullptr;
        m_size = 0;
        return std::move(m_text);
    }

private:
    void ensure(qsizetype more)
    {
        if (m_size + more > m_text.size())
            reserve(std::max(m_text.size() + m_text.size() / 2, m_size + more + 64));
    }
    void reserve(qsizetype size)
    {
        // Reserving first gets exactly this size; growing by resizing alone would round
        // it up to a power of two.
        m_text.reserve(size);
        m_text.resize(size);
        m_data = m_text.data();
    }

    QByteArray m_text;
    char *m_data = nullptr;
    qsizetype m_size = 0;
};

// The built-in style sheet.
QByteArrayView styleSheetUtf8();

// "&", "<" and ">" as entities; quotes stay.
void appendEncoded(ByteBuffer &out, QByteArrayView text);
// The same and the double quote as "&quot;", for attribute values.
void appendEncodedAttribute(ByteBuffer &out, QByteArrayView text);

// A block's text while the inline rules run: its bytes, with one stand-in byte for each
// piece of markup a rule produced, and the pieces of those stand-ins in text order.
struct InlineText
{
    std::string chars;
    std::vector<qsizetype> pieces;

    void clear()
    {
        chars.clear();
        pieces.clear();
    }
};

// Inline markup of one block's valid UTF-8 text: code spans, images, links, bold, italic
// and strike-through. No rule matches into markup an earlier rule produced, and every
// text and attribute value is encoded once, after all rules ran. One writer serves a
// whole page, so that its working memory is made once.
class InlineWriter
{
public:
    void append(ByteBuffer &out, QByteArrayView text);

private:
    // Markup behind a stand-in: its HTML, either a fixed text or a range of the writer's
    // store, and the text it contributes where markup is stripped (an alt text).
    struct Piece
    {
        const char *fixed = nullptr;
        qsizetype html = 0;
        qsizetype htmlLength = 0;
        qsizetype plain = 0;
        qsizetype plainLength = 0;
    };

    void convert(ByteBuffer &out, QByteArrayView text);
    bool codeSpans(const InlineText &text, InlineText &out);
    bool images(const InlineText &text, InlineText &out);
    bool links(const InlineText &text, InlineText &out);
    void emphasis(InlineText &text, InlineText &scratch);
    bool delimitedRule(const InlineText &text, InlineText &out, char marker, bool doubled,
                       QByteArrayView open, QByteArrayView close);

    // A piece whose HTML is a fixed text that outlives the writer.
    qsizetype addFixed(QByteArrayView html);
    // A piece whose HTML the caller appends to the store between these two calls.
    qsizetype startPiece() const { return m_store.size(); }
    qsizetype finishPiece(qsizetype htmlStart, QByteArrayView plain = {});

    QByteArrayView htmlOf(qsizetype piece) const;
    void writeHtml(ByteBuffer &out, const InlineText &text) const;
    std::string plainText(const InlineText &text) const;

    ByteBuffer m_store;
    std::vector<Piece> m_pieces;
    InlineText m_first;
    InlineText m_second;
};

} // namespace Core::MarkdownToHTML::Detail
