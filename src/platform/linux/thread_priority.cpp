/*
 * Sets the calling thread's nice value by its thread id, ignoring failure.
 */
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace Platform {

void setThisThreadNiceness(int niceness)
{
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), niceness);
}

} // namespace Platform
