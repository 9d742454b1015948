#pragma once

#include <QString>

#include <algorithm>
#include <cstring>

namespace Remote::Protocol::MarkdownToHTML::Detail {

// A text written by appending, without the toolkit's checks on every call: it grows in
// large steps and is cut to its length when taken. A page is written in tens of
// thousands of small pieces, where those checks would cost more than the copying.
class TextBuffer
{
public:
    explicit TextBuffer(qsizetype expected = 0) { grow(expected); }

    TextBuffer &append(QStringView text)
    {
        // An empty view may carry no data at all, which memcpy must not be given.
        if (text.isEmpty())
            return *this;
        ensure(text.size());
        std::memcpy(m_data + m_size, text.data(), size_t(text.size()) * sizeof(QChar));
        m_size += text.size();
        return *this;
    }
    TextBuffer &append(QChar c)
    {
        ensure(1);
        m_data[m_size++] = c;
        return *this;
    }
    QString take()
    {
        m_text.resize(m_size);
        m_data = nullptr;
        m_size = 0;
        return std::move(m_text);
    }

private:
    void ensure(qsizetype more)
    {
        if (m_size + more > m_text.size())
            grow(more);
    }
    void grow(qsizetype more)
    {
        m_text.resize(std::max(m_text.size() * 2, m_size + more + 64));
        m_data = m_text.data();
    }

    QString m_text;
    QChar *m_data = nullptr;
    qsizetype m_size = 0;
};

// "&", "<" and ">" as entities, in that order; quotes stay.
QString encoded(QStringView text);

// encoded() and the double quote as "&quot;", for attribute values.
QString encodedAttribute(QStringView text);

// Inline markup of one block's text: code spans, images, links, bold, italic and
// strike-through. No rule matches into markup an earlier rule produced, and every text
// and attribute value is encoded once, after all rules ran.
QString inlineHtml(QStringView text);
// The same, appended to `out`.
void appendInlineHtml(TextBuffer &out, QStringView text);
// encoded(), appended to `out`.
void appendEncoded(TextBuffer &out, QStringView text);

} // namespace Remote::Protocol::MarkdownToHTML::Detail
