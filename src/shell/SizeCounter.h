// Adds up the sizes of files and of whole folder trees, for the properties
// dialog: apparent sizes (as "du -b" counts them), a file with several hard
// links counted once, symbolic links not followed. Runs on the worker thread
// that calls it; stops early when asked through Stop; no shared state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include <QStringList>

struct TSizeTotals {
    std::uint64_t Bytes = 0;
    std::uint64_t Files = 0;
    // Folders below the given ones.
    std::uint64_t Folders = 0;
    // Entries that could not be read.
    std::uint64_t Unreadable = 0;
};

// Counts Paths: files by their size, folders by everything below them.
// Progress, when given, is called now and then with the totals so far.
// Returns false when Stop was set before the end (the totals are then partial).
bool CountSizes(const QStringList& paths, TSizeTotals& totals, const std::atomic<bool>& stop,
    const std::function<void(const TSizeTotals&)>& progress = nullptr);
