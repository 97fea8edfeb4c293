// TRecentFolders: the sixteen recent-folder entries of the File menu. Each
// entry is a menu action whose status tip holds the folder (with trailing
// "/"; empty for an unused entry) and whose caption is "&<hex digit> <path>".
// Owns nothing but its list of entry pointers; UI thread.
#pragma once

#include <array>
#include <functional>

#include <QString>

class QAction;

class TRecentFolders {
public:
    static constexpr int Count = 16;

    // The entries, found by their names "miRecent_0" ... "miRecent_F".
    void InitRecentItems(const std::array<QAction*, Count>& items) { FItems = items; }
    QAction* Item(int index) const { return FItems[static_cast<std::size_t>(index)]; }
    QString PathOf(int index) const;

    // Whether entries show at all ("Remember &Opened Folders").
    void SetEnabled(bool enabled);
    bool Enabled() const { return FEnabled; }

    void SetRecentItem(int index, const QString& path);
    // Puts the folder first, moving it up when it is already listed and
    // dropping the last entry when it is not.
    void AddRecentFolder(const QString& path);
    // Shows exactly the entries with a folder, when enabled.
    void UpdateVisibility();

private:
    std::array<QAction*, Count> FItems{};
    bool FEnabled = true;
    int FCaptionWidth = 300;
};
