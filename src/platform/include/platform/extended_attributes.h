#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {

// The outcome of reading one attribute: its value, absent (the item has no such
// attribute), or an error (errno) when the attribute could not be read at all. The
// difference matters: an unreadable value must never be taken for "no value" by code
// that then writes.
struct AttributeValue
{
    std::optional<QByteArray> value;
    int error = 0;

    bool isAbsent() const { return error == 0 && !value.has_value(); }
};

// Extended attributes in the "user." namespace. Names are given without that prefix.
// Reads and writes follow symbolic links, so a link's attributes are its target's.
class ExtendedAttributes
{
public:
    virtual ~ExtendedAttributes() = default;

    virtual AttributeValue read(const QString &path, const QByteArray &name) = 0;
    // Creates or replaces the value. Returns 0 or errno.
    [[nodiscard]] virtual int write(const QString &path, const QByteArray &name,
                                    const QByteArray &value) = 0;
    // Returns 0, or errno (ENODATA when there was no such attribute).
    [[nodiscard]] virtual int remove(const QString &path, const QByteArray &name) = 0;
};

// The machine's attributes.
std::unique_ptr<ExtendedAttributes> makeLinuxExtendedAttributes();

// Whether the file system holding `path` accepts user attributes (tests skip without).
bool supportsUserAttributes(const QString &path);

} // namespace Platform
