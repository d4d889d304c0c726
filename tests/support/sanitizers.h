// Which sanitizer this test program (and the converter built beside it) runs
// under, for the few tests whose subject a sanitizer changes.
#pragma once

namespace mirelo::testing {

#if defined(__has_feature)
#define MIRELO_HAS_FEATURE(x) __has_feature(x)
#else
#define MIRELO_HAS_FEATURE(x) 0
#endif

// AddressSanitizer's quarantine keeps freed memory resident.
#if defined(__SANITIZE_ADDRESS__) || MIRELO_HAS_FEATURE(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// ThreadSanitizer holds asynchronous signals back until the thread next calls
// into the C library.
#if defined(__SANITIZE_THREAD__) || MIRELO_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

#undef MIRELO_HAS_FEATURE

}  // namespace mirelo::testing
