/*
 * Reads variables only from a map the test fills, so the real process environment never leaks in;
 * a variable set to empty text still counts as set.
 */
#pragma once

#include "platform/environment.h"

#include <QHash>

namespace Platform {

// Variables given by the test; nothing else is set.
class FakeEnvironment final : public Environment
{
public:
    void set(const QString &name, const QString &value) { m_values.insert(name, value); }
    // Unsetting a name that was never set does nothing.
    void unset(const QString &name) { m_values.remove(name); }

    std::optional<QString> value(const QString &name) const override
    {
        if (const auto it = m_values.constFind(name); it != m_values.constEnd())
            return *it;
        return std::nullopt;
    }

private:
    QHash<QString, QString> m_values;
};

} // namespace Platform
