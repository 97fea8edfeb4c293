// TLosslessTurn: turns and mirrors JPEG files where they lie without decoding
// and encoding the picture again. The EXIF orientation becomes 1 (upright),
// the EXIF thumbnail is turned with the picture, every other marker byte is
// kept, and the file is replaced through a temporary file with its
// permission bits and its modification time (as the EXIF editor keeps them),
// its entries in the desktop's thumbnail cache removed. Also the algebra of
// the eight turns, and the turn that makes a file upright from its EXIF
// orientation and its rotation marker file. No state; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include "imaging/TurboJpeg.h"

class TLosslessTurn {
public:
    enum class TResult {
        Turned,
        // The file was upright already (or the turn was None): nothing written.
        Unchanged,
        // Blocks at the edges would have to be dropped; nothing written.
        PartialEdge,
        Failed
    };

    // The turn that shows a picture of this EXIF orientation upright (None
    // for 1 and for values outside 1 to 8).
    static TJpegTurn ForOrientation(int orientation);
    // A clockwise turn by 90, 180 or 270 degrees (None otherwise).
    static TJpegTurn ForDegrees(int degrees);
    // First, then Second, as one turn.
    static TJpegTurn Then(TJpegTurn first, TJpegTurn second);
    // Whether this turn of a picture with this grid moves whole blocks only
    // (no partial blocks at the edges that would have to move).
    static bool MovesWholeBlocks(const TJpegBlockGrid& grid, TJpegTurn turn);

    // The EXIF orientation of the JPEG data, 0 when it has none.
    static int OrientationOf(const QByteArray& jpeg);

    // Turns the picture as it is shown (after its EXIF orientation) by Turn:
    // the blocks are moved by the orientation's turn and then Turn, the EXIF
    // orientation becomes 1 and the EXIF thumbnail turns with the picture.
    // Trim drops the partial edge blocks that would have to move; without it
    // such a picture gives PartialEdge.
    static TResult TurnBytes(const QByteArray& jpeg, TJpegTurn turn, bool trim, QByteArray& out,
                             QString* error = nullptr);
    // TurnBytes on the file Path, which is then replaced.
    static TResult TurnFile(const QString& path, TJpegTurn turn, bool trim, QString* error = nullptr);
    // Makes the file upright: its EXIF orientation, then the clockwise turn
    // its rotation marker file ("name~90" ...) records; the marker goes once
    // the file is written.
    static TResult TurnUpright(const QString& path, bool trim, QString* error = nullptr);
};
