// TDateTakenStore: the dates taken of a listing's pictures kept between
// listings, so that a folder sorted by date taken again needs only the
// status of each file, not its head. One store per listed folder, a file in
// the user's cache (names relative to the folder, each with the stamp of the
// file its date was read from); an entry counts only while the file still
// has that stamp. What a listing did not meet is dropped when it is saved.
//
// Made, filled and saved by one thread (the folder search); Find and Lookup
// may be called from several threads at once while nothing is kept or
// saved, each name by one thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QHash>
#include <QString>

#include "shell/FileStamp.h"

class TFolderStamps;

class TDateTakenStore {
public:
    // The store of the listed folder Root, read from the file for it in
    // Folder (nothing is read or written when Folder is empty). A missing,
    // damaged or foreign file gives an empty store.
    TDateTakenStore(const QString& root, const QString& folder);
    ~TDateTakenStore();
    TDateTakenStore(const TDateTakenStore&) = delete;
    TDateTakenStore& operator=(const TDateTakenStore&) = delete;

    // Where the stores are kept: "mirel/dates" in the user's cache folder.
    static QString DefaultFolder();
    // Files larger than this are not read.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    // The date taken kept for Name (relative to the root) when it was read
    // from a file of this stamp.
    bool Find(const QString& name, const TFileStamp& stamp, std::int64_t& taken) const;
    // Takes the stamp the file Name has now (looked up from the root folder
    // held open) and finds its date by it; an entry found is kept as met,
    // with no Keep for it.
    bool Lookup(const QString& name, TFileStamp& stamp, std::int64_t& taken);
    // Keeps what this listing met; an unchanged entry costs nothing.
    void Keep(const QString& name, const TFileStamp& stamp, std::int64_t taken);
    // Writes what this listing met (through a temporary file), when it
    // differs from what was read. False when the file could not be written.
    bool Save();

    // The name of the store's file for Root.
    static QString FileNameFor(const QString& root);

private:
    struct TEntry {
        TFileStamp Stamp;
        std::int64_t Taken = 0;
        // Of an entry read: its place in FMet.
        qsizetype Slot = -1;
    };
    void Load();
    // The entry read for Name when it was read from a file of this stamp.
    const TEntry* EntryFor(const QString& name, const TFileStamp& stamp) const;
    // Numbers the entries read and marks none of them met.
    void ResetMet();

    QString FRoot;
    QString FFile;
    std::unique_ptr<TFolderStamps> FFolder;
    // What was read, and what this listing found new or changed: most
    // files are only marked met, without a copy of their names.
    QHash<QString, TEntry> FRead;
    QHash<QString, TEntry> FNew;
    // Which entries read this listing met, by slot: a byte each, so that
    // threads looking up names of their own never write the same one.
    std::vector<std::uint8_t> FMet;
};
