#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace Platform {

// Settings stored by an older version of the program under another identity, read
// once so they carry over.
class OlderPreferences
{
public:
    virtual ~OlderPreferences() = default;

    // The stored settings of the domain; an empty map when it does not exist; none when
    // the domain cannot be opened at all.
    virtual std::optional<QVariantMap> persistentDomain(const QString &name) const = 0;
};

// On Linux no older version ever stored settings, so every domain reads as empty.
class NoOlderPreferences final : public OlderPreferences
{
public:
    std::optional<QVariantMap> persistentDomain(const QString &) const override
    {
        return QVariantMap{};
    }
};

// Domains given by the test; a name listed as refused cannot be opened.
class FakeOlderPreferences final : public OlderPreferences
{
public:
    void setDomain(const QString &name, const QVariantMap &values) { m_domains[name] = values; }
    void refuse(const QString &name) { m_refused.insert(name, true); }

    std::optional<QVariantMap> persistentDomain(const QString &name) const override
    {
        if (m_refused.contains(name))
            return std::nullopt;
        return m_domains.value(name).toMap();
    }

private:
    QVariantMap m_domains;
    QVariantMap m_refused;
};

} // namespace Platform
