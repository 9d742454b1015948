#pragma once

// VEL_SANITIZED_BUILD is defined in builds with the address or thread sanitizer, for the
// few places that must act otherwise there: both reserve terabytes of address space for
// their shadow memory, and both must be running before the loader resolves a function
// with several forms. GCC says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEL_SANITIZED_BUILD
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEL_SANITIZED_BUILD
#endif
#endif
