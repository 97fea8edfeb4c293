// TFileTransfer: copies and moves picture files into another folder without
// ever losing one. A move within a file system is a rename. Otherwise the
// file is copied under a temporary name beside its target, flushed to disk
// and read back against the original before it takes its name, and only
// then does a moved original go; a failure at any step leaves the original
// where it was and no partial copy behind. A taken name is never
// overwritten unless OnClash answers Replace. The picture's rotation marker
// ("name~90" ...) goes with it. Holds the clash callback and, while it moves
// many pictures of one folder, the names in that folder that may be
// markers and what it knows of the target folder; one thread at a time (the callback runs on the caller's).
#pragma once

#include <functional>
#include <optional>

#include <QSet>
#include <QString>

enum class TTransferKind { Copy, Move };
enum class TClashAnswer { Replace, Skip, KeepBoth };

struct TTransferResult {
    enum TStatus { Done, Skipped, Failed };
    TStatus Status = Failed;
    // Where the file is now (Done).
    QString Target;
    // Why it failed; for a move that was copied but whose original could
    // not be removed, why not (the file is then in both places).
    QString Error;
};

class TFileTransfer {
public:
    // Asked when the target name is taken (also by the file itself); no
    // callback answers Skip.
    std::function<TClashAnswer(const QString& source, const QString& target)> OnClash;

    // Copies or moves the file Source into Folder under its own name.
    TTransferResult Transfer(const QString& source, const QString& folder, TTransferKind kind) const;

    // Whether both paths lie on the same file system (a rename can join them).
    static bool SameFileSystem(const QString& a, const QString& b);
    // The first of "name (2).ext", "name (3).ext" ... that is free in Folder.
    static QString FreeName(const QString& folder, const QString& name);

private:
    int markerOf(const QString& source, QString* markerPath) const;

    mutable QString FTargetFolder;
    mutable quint64 FTargetDevice = 0;
    mutable QString FMarkerFolder;
    mutable std::optional<QSet<QString>> FMarkerNames;
};
