#pragma once

#include "platform/result.h"

#include <cerrno>
#include <cstdint>
#include <type_traits>

namespace Core::Detail {

// What the C calls that a loaded module makes through the file system give back, in the
// system's own form: a failure as its negated errno value (one that names none is an
// input error), a value as itself, a success without one as 0.
inline std::int64_t moduleFailure(const Platform::Error &error)
{
    return -std::int64_t(error.code != 0 ? error.code : EIO);
}

template <typename T> std::int64_t moduleAnswer(const Platform::Result<T> &result)
{
    if (!result)
        return moduleFailure(result.error());
    if constexpr (std::is_void_v<T>)
        return 0;
    else
        return std::int64_t(*result);
}

} // namespace Core::Detail
