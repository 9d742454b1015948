#pragma once

#include "platform/result.h"

// The result type of the system layer serves every layer above it under the same names.
namespace Core {

using Platform::Error;
using Platform::fail;
using Platform::failFromErrno;
using Platform::Result;
using Platform::Unexpected;

} // namespace Core
