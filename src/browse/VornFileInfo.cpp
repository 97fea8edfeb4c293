/*
 * Gives each new file record the next number from one counter, starting at 1.
 */
#include "browse/VornFileInfo.h"

#include <atomic>

namespace {

std::atomic<std::uint64_t> NextSerial {1};

} // namespace

TVornFileInfo::TVornFileInfo(const QString& fileName)
    : FileName(fileName)
    , FSerial(NextSerial.fetch_add(1, std::memory_order_relaxed))
{
}
