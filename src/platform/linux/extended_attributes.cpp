/*
 * Reads, writes and removes extended attributes in the "user." namespace, adding that prefix to
 * each given name, and probes whether a path accepts them. Paths go through PathCodec, and
 * failures come back as errno values, with 0 for success.
 */
#include "platform/extended_attributes.h"

#include "platform/path_codec.h"

#include <cerrno>
#include <sys/xattr.h>

namespace Platform {
namespace {

// Attribute values of colour tags are small; anything far larger is not ours to load.
constexpr ssize_t maximumValueSize = 1 << 20;

QByteArray userName(const QByteArray &name)
{
    return QByteArrayLiteral("user.") + name;
}

class LinuxExtendedAttributes final : public ExtendedAttributes
{
public:
    AttributeValue read(const QString &path, const QByteArray &name) override
    {
        const QByteArray file = PathCodec::encode(path);
        const QByteArray key = userName(name);
        // The size is asked first, then the value is read. If the value grows in between, the read
        // fails with ERANGE and the pair is retried, at most three times, before ERANGE is
        // reported.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const ssize_t size = ::getxattr(file.constData(), key.constData(), nullptr, 0);
            // A missing attribute (ENODATA) gives the default AttributeValue rather than an error
            // code.
            if (size < 0)
                return errno == ENODATA ? AttributeValue{} : AttributeValue{std::nullopt, errno};
            // A value over 1 MiB (1 << 20 bytes) is refused with E2BIG before any buffer is made.
            if (size > maximumValueSize)
                return AttributeValue{std::nullopt, E2BIG};
            QByteArray value(size, '\0');
            const ssize_t got =
                ::getxattr(file.constData(), key.constData(), value.data(), size_t(value.size()));
            if (got >= 0) {
                // The value may have shrunk since the size was asked.
                value.truncate(got);
                return AttributeValue{value, 0};
            }
            if (errno == ENODATA)
                return AttributeValue{};
            if (errno != ERANGE) // ERANGE: the value grew between the two calls
                return AttributeValue{std::nullopt, errno};
        }
        return AttributeValue{std::nullopt, ERANGE};
    }

    int write(const QString &path, const QByteArray &name, const QByteArray &value) override
    {
        const QByteArray file = PathCodec::encode(path);
        return ::setxattr(file.constData(), userName(name).constData(), value.constData(),
                          size_t(value.size()), 0) == 0
                   ? 0
                   : errno;
    }

    int remove(const QString &path, const QByteArray &name) override
    {
        const QByteArray file = PathCodec::encode(path);
        return ::removexattr(file.constData(), userName(name).constData()) == 0 ? 0 : errno;
    }
};

} // namespace

std::unique_ptr<ExtendedAttributes> makeLinuxExtendedAttributes()
{
    return std::make_unique<LinuxExtendedAttributes>();
}

bool supportsUserAttributes(const QString &path)
{
    const QByteArray file = PathCodec::encode(path);
    // Any failure of the set, whatever its errno, gives false; only the set's outcome decides, not
    // the removal's.
    const char *probe = "user.velmora.probe";
    if (::setxattr(file.constData(), probe, "1", 1, 0) != 0)
        return false;
    ::removexattr(file.constData(), probe);
    return true;
}

} // namespace Platform
