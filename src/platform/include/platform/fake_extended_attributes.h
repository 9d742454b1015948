/*
 * Test extended attributes kept in one hash whose key joins path and name. Reads of paths marked
 * by failReadsOf fail with EIO while writes to them still succeed; each write and remove,
 * including a remove that finds nothing, counts toward writeCount.
 */
#pragma once

#include "platform/extended_attributes.h"

#include <QHash>
#include <QSet>

namespace Platform {

// Attributes kept in memory, keyed by path and name; reads of chosen paths fail with
// EIO.
class FakeExtendedAttributes final : public ExtendedAttributes
{
public:
    void failReadsOf(const QString &path) { m_unreadable.insert(path); }
    int writeCount() const { return m_writes; }

    AttributeValue read(const QString &path, const QByteArray &name) override
    {
        if (m_unreadable.contains(path))
            return AttributeValue{std::nullopt, 5 /* EIO */};
        const auto found = m_values.constFind(key(path, name));
        return found == m_values.cend() ? AttributeValue{} : AttributeValue{*found, 0};
    }
    int write(const QString &path, const QByteArray &name, const QByteArray &value) override
    {
        ++m_writes;
        m_values.insert(key(path, name), value);
        return 0;
    }
    int remove(const QString &path, const QByteArray &name) override
    {
        ++m_writes;
        return m_values.remove(key(path, name)) > 0 ? 0 : 61 /* ENODATA */;
    }

private:
    // For example, path "/a" and name "tag" give the key "/a", then a newline, then "tag".
    static QString key(const QString &path, const QByteArray &name)
    {
        return path + QLatin1Char('\n') + QString::fromUtf8(name);
    }

    QHash<QString, QByteArray> m_values;
    QSet<QString> m_unreadable;
    int m_writes = 0;
};

} // namespace Platform
