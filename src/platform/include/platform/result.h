#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace Platform {

// Why an expected operation failed: a message fit for a log line and, where the
// cause was the operating system, its errno value.
struct Error
{
    QString message;
    int code = 0;

    bool operator==(const Error &) const = default;
};

// Tag that builds a failed Result, mirroring std::unexpected.
struct Unexpected
{
    Error error;
};

inline Unexpected fail(QString message, int code = 0)
{
    return Unexpected{Error{std::move(message), code}};
}

// The outcome of an operation that can fail for reasons outside the program: a value
// or an Error. Member names follow std::expected so that moving to it later is a rename.
// It lives here, at the bottom of the module graph, so that the system calls and every
// layer above them report failures the same way.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Unexpected failure) : m_state(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T &value() & { return std::get<0>(m_state); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T value_or(T fallback) const { return has_value() ? value() : std::move(fallback); }

    const Error &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Unexpected failure) : m_error(std::move(failure.error)) {}

    bool has_value() const { return !m_error.has_value(); }
    explicit operator bool() const { return has_value(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

// The errno value of a failed result, 0 for a success: for callers that tell failures
// apart by their kind only.
template <typename T> int errorCode(const Result<T> &result)
{
    return result ? 0 : result.error().code;
}

// The system's own text for an errno value ("No space left on device").
QString systemErrorText(int errorNumber);

// Builds an Error from the current errno, prefixed with what was being done.
Unexpected failFromErrno(const QString &what);
Unexpected failFromErrno(const QString &what, int errorNumber);

} // namespace Platform
