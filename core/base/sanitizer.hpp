// Whether the build runs under AddressSanitizer: VORMELL_UNDER_ASAN is then
// defined, for the few places that must tell the sanitizer what it cannot see
// or that measure memory it inflates.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VORMELL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORMELL_UNDER_ASAN 1
#endif
#endif
