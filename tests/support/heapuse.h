// The heap a test process has in use, for tests that check that a step
// repeated many times keeps nothing.
//
// In a build with the address sanitizer its allocator serves every malloc
// and the count comes from it (the bytes asked for and not yet freed);
// otherwise from glibc (mallinfo2's uordblks: the bytes of the chunks in
// use). Either count grows with every block a step forgets to free.
#pragma once

#include <cstddef>

namespace testsupport {

std::size_t heapInUse();

}  // namespace testsupport
