/*
 * Scans /proc/meminfo for the MemAvailable line and converts its KiB to bytes.
 */
#include "shell/SystemMemory.h"

#include <cstdio>
#include <cstring>

std::uint64_t AvailableMemoryBytes()
{
    std::FILE* file = std::fopen("/proc/meminfo", "re");
    if (!file)
        return 0;
    std::uint64_t kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long value = 0;
        // 13 is the length of the label; sscanf skips the blanks after it.
        if (std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &value) == 1) {
            kib = value;
            break;
        }
    }
    std::fclose(file);
    return kib * 1024;
}
