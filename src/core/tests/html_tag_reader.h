/*
 * Turns an HTML fragment into the ordered list of start and end tags it holds, skipping text and
 * comments. The free function tags builds a Detail::Reader over the text and runs its tags loop.
 * That loop scans for "<" and decides between a tag, a comment-like construct or a literal "<". It
 * hands each tag to readTag, which reads the name and then calls readAttribute until ">". Every
 * step moves one shared cursor, m_i, through the viewed text, so the text must stay alive while
 * tags runs.
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>

// Reads the tags of an HTML fragment the way a browser's tokenizer does (data state,
// start and end tags, attributes quoted, unquoted and bare, comments), so that a test
// sees the elements and attributes a browser would build, not those the writer meant.
// Character references are decoded in attribute values only as far as the converter
// writes them.
namespace HtmlTagReader {

struct Attribute
{
    QString name;
    QString value;
};

struct Tag
{
    QString name;
    bool isEnd = false;
    QList<Attribute> attributes;
};

namespace Detail {

inline bool isTagSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\r');
}

inline bool isAsciiAlpha(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Only these four references are decoded, and &amp; goes last, so "&amp;lt;" becomes "&lt;" rather
// than "<".
inline QString decodedReferences(QString value)
{
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    return value.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

class Reader
{
public:
    explicit Reader(QStringView html) : m_s(html) {}

    QList<Tag> tags()
    {
        QList<Tag> out;
        while (m_i < m_s.size()) {
            if (m_s[m_i] != QLatin1Char('<')) {
                ++m_i;
                continue;
            }
            const QChar next = at(m_i + 1);
            // A "/" makes an end tag only when a letter follows; "</ " or "</>" goes to
            // skipComment instead and is skipped up to the next ">".
            const bool endTag = next == QLatin1Char('/') && isAsciiAlpha(at(m_i + 2));
            if (isAsciiAlpha(next) || endTag) {
                // Steps over "<" or "</" so that readTag starts at the first letter of the name.
                m_i += endTag ? 2 : 1;
                if (auto tag = readTag(endTag))
                    out.append(*tag);
            } else if (next == QLatin1Char('!') || next == QLatin1Char('?') ||
                       next == QLatin1Char('/')) {
                skipComment();
            } else {
                // A "<" followed by anything else, as in "< b" or "<3", is plain text.
                ++m_i;
            }
        }
        return out;
    }

private:
    // Past the end this gives a null QChar, which is neither a letter nor "/", so lookahead near
    // the end needs no bounds check of its own.
    QChar at(qsizetype i) const { return i < m_s.size() ? m_s[i] : QChar(); }
    bool atEnd() const { return m_i >= m_s.size(); }

    void skipSpaces()
    {
        while (!atEnd() && isTagSpace(m_s[m_i]))
            ++m_i;
    }

    QString readWhile(auto keep)
    {
        const qsizetype start = m_i;
        while (!atEnd() && keep(m_s[m_i]))
            ++m_i;
        return m_s.sliced(start, m_i - start).toString();
    }

    void skipComment()
    {
        if (m_s.sliced(m_i).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = m_s.indexOf(QLatin1String("-->"), m_i + 4);
            // A comment that is never closed takes the rest of the text.
            m_i = end < 0 ? m_s.size() : end + 3;
            return;
        }
        // Other "<!", "<?" and "</" constructs end at the first ">".
        const qsizetype end = m_s.indexOf(QLatin1Char('>'), m_i);
        m_i = end < 0 ? m_s.size() : end + 1;
    }

    // A tag cut off by the end of the text is dropped, as a browser drops it.
    std::optional<Tag> readTag(bool isEnd)
    {
        Tag tag;
        tag.isEnd = isEnd;
        tag.name = readWhile([](QChar c) {
                       return !isTagSpace(c) && c != QLatin1Char('/') && c != QLatin1Char('>');
                   }).toLower();
        while (true) {
            // Slashes between attributes are skipped like spaces, so "<br/>" reads as a tag named
            // br with no attributes.
            while (!atEnd() && (isTagSpace(m_s[m_i]) || m_s[m_i] == QLatin1Char('/')))
                ++m_i;
            if (atEnd())
                return std::nullopt;
            if (m_s[m_i] == QLatin1Char('>')) {
                ++m_i;
                return tag;
            }
            tag.attributes.append(readAttribute());
        }
    }

    Attribute readAttribute()
    {
        Attribute attribute;
        // A leading "=" belongs to the name.
        const qsizetype start = m_i++;
        // The first character was taken before this scan, so a name may begin with "=": in "<a
        // =x>" the attribute is named "=x" and has no value.
        readWhile([](QChar c) {
            return !isTagSpace(c) && c != QLatin1Char('/') && c != QLatin1Char('>') &&
                   c != QLatin1Char('=');
        });
        attribute.name = m_s.sliced(start, m_i - start).toString().toLower();
        skipSpaces();
        // An attribute without "=" keeps an empty value, as in "<input disabled>".
        if (atEnd() || m_s[m_i] != QLatin1Char('='))
            return attribute;
        ++m_i;
        skipSpaces();
        const QChar quote = at(m_i);
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            ++m_i;
            attribute.value = readWhile([quote](QChar c) { return c != quote; });
            // Steps over the closing quote; when the text ends without one, m_i goes one past the
            // end, atEnd still holds, and readTag drops the tag.
            ++m_i;
        } else {
            // An unquoted value ends only at a space or ">", so "/" belongs to it: in "<a
            // href=x/>" the value is "x/".
            attribute.value =
                readWhile([](QChar c) { return !isTagSpace(c) && c != QLatin1Char('>'); });
        }
        attribute.value = decodedReferences(attribute.value);
        return attribute;
    }

    QStringView m_s;
    qsizetype m_i = 0;
};

} // namespace Detail

inline QList<Tag> tags(QStringView html)
{
    return Detail::Reader(html).tags();
}

} // namespace HtmlTagReader
