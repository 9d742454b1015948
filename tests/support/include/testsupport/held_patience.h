#pragma once

#include "core/disk_questions.h"

#include <functional>

namespace TestSupport {

// The patience of disk questions that never runs out by itself, however long the machine
// takes: the questions wait until the test answers them, or until it calls what `giveUp`
// is given, which stops the wait as the patience running out would.
inline Core::DiskPatience heldPatience(std::function<void()> *giveUp = nullptr)
{
    return [giveUp](QObject *, std::function<void()> then) {
        if (giveUp)
            *giveUp = std::move(then);
        return std::function<void()>();
    };
}

} // namespace TestSupport
