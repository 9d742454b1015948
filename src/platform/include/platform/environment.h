#pragma once

#include <QString>

#include <optional>

namespace Platform {

// The variables of the process environment, read where a setting comes from outside
// the program (the login shell, a relay address).
class Environment
{
public:
    virtual ~Environment() = default;

    // The variable's value; none when it is not set. A variable set to the empty text
    // is set.
    virtual std::optional<QString> value(const QString &name) const = 0;
};

class ProcessEnvironment final : public Environment
{
public:
    std::optional<QString> value(const QString &name) const override;
};

} // namespace Platform
