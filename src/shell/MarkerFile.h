// Rotation marker files beside a picture ("x.jpg~90"): empty, read-only
// regular files whose presence is the mark. Folders of pictures are often
// shared, so nothing here follows a symbolic link: a marker is only ever a
// regular file we created ourselves, and removing one never reaches through a
// link. Runs on any thread.
#pragma once

#include <QString>

// True when Path is a regular file (a link, even to a regular file, is not).
bool IsMarkerFile(const QString& path);

// Creates Path as a new empty file with mode 0444; fails (and sets Error) when
// anything already stands there, a dangling link included.
bool CreateMarkerFile(const QString& path, QString* error = nullptr);

// Removes the entry Path itself (never a link's target).
bool RemoveMarkerFile(const QString& path);

// The clockwise angle the marker file of Picture records (the first of ~90,
// ~180, ~270 that is a marker file), with the marker's path in MarkerPath;
// 0 when there is none.
int RotationMarkOf(const QString& picture, QString* markerPath = nullptr);
