/*
 * Returns the bytes of heap now in use: from the address sanitizer's allocator when either
 * compiler test finds the sanitizer, else from glibc's mallinfo2.
 */
#include "heapuse.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_ASAN_HEAP 1
#endif
#endif

#ifdef TESTSUPPORT_ASAN_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace testsupport {

std::size_t heapInUse() {
#ifdef TESTSUPPORT_ASAN_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace testsupport
