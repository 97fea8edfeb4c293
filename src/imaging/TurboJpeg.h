// The wrapper of libjpeg-turbo's TurboJPEG interface for lossless turns and
// mirrors of JPEG data: the compressed blocks are moved, never decoded and
// encoded again, and every marker segment is carried over. Its errors are
// caught in TurboJpeg.cpp and come back as a false result with a reason; its
// types never leave that file. Any thread; each call has its own handle.
#pragma once

#include <QByteArray>
#include <QString>

// The eight turns and mirrors of a rectangle. Rotations are clockwise;
// Transpose mirrors across the top-left to bottom-right diagonal, Transverse
// across the other one.
enum class TJpegTurn { None, FlipH, FlipV, Transpose, Transverse, Rotate90, Rotate180, Rotate270 };

// A picture's size and the size of its minimum coded unit (the block group
// that a lossless turn moves whole).
struct TJpegBlockGrid {
    int Width = 0;
    int Height = 0;
    int McuWidth = 8;
    int McuHeight = 8;
};

// Reads the grid from the JPEG's header; false with Error when the data is
// not a JPEG the transform can handle.
bool ReadJpegBlockGrid(const QByteArray& jpeg, TJpegBlockGrid& grid, QString* error = nullptr);

// Turns the JPEG data Jpeg into Out. With Trim the partial blocks at the
// edges that would have to move are dropped; without it such a picture is
// refused. Markers (EXIF, ICC profile, comments ...) are copied as they are,
// apart from the EXIF picture width and height, which follow the turn.
bool TurnJpegData(const QByteArray& jpeg, TJpegTurn turn, bool trim, QByteArray& out, QString* error = nullptr);
