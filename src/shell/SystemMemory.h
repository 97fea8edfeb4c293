// How much memory the system can still give without swapping: the kernel's
// own estimate (MemAvailable), for work that is worth doing only while
// memory is plentiful, such as decoding pictures ahead of time.
// Any thread.
#pragma once

#include <cstdint>

// Bytes available; 0 when the system does not say.
std::uint64_t AvailableMemoryBytes();
