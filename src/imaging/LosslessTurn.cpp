/*
 * Turns a JPEG by moving its coded blocks, then patches its metadata so that viewers do not turn
 * it again. TurnUpright calls TurnFile, which reads the file, passes the bytes to TurnBytes and
 * writes back only a result of Turned. TurnBytes joins the EXIF orientation and the wanted turn
 * into one, checks the edge blocks, turns the data and has uprightExif patch XMP, orientation and
 * thumbnail in the output. The EXIF offsets there count from the TIFF header, not from the start
 * of the file.
 */
#include "imaging/LosslessTurn.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <QFile>

#include "imaging/ExifWriter.h"
#include "imaging/JpegCodec.h"
#include "imaging/ThumbnailCache.h"
#include "shell/AtomicFile.h"
#include "shell/FileWriteTime.h"
#include "shell/MarkerFile.h"

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A turn as the 2x2 matrix it applies to pixel offsets (x right, y down).
using TMatrix = std::array<int, 4>;

constexpr std::array<TJpegTurn, 8> kTurns = {TJpegTurn::None,       TJpegTurn::FlipH,    TJpegTurn::FlipV,
                                             TJpegTurn::Transpose,  TJpegTurn::Transverse, TJpegTurn::Rotate90,
                                             TJpegTurn::Rotate180, TJpegTurn::Rotate270};
// Entry i belongs to kTurns[i], so both tables must change together. {a, b, c, d} means x' = a*x +
// b*y and y' = c*x + d*y: for Rotate90 the offset (1, 0), right, becomes (0, 1), down, which is
// clockwise.
constexpr std::array<TMatrix, 8> kMatrices = {{{1, 0, 0, 1},
                                               {-1, 0, 0, 1},
                                               {1, 0, 0, -1},
                                               {0, 1, 1, 0},
                                               {0, -1, -1, 0},
                                               {0, -1, 1, 0},
                                               {-1, 0, 0, -1},
                                               {0, 1, -1, 0}}};

TMatrix matrixOf(TJpegTurn turn)
{
    for (std::size_t i = 0; i < kTurns.size(); ++i)
        if (kTurns[i] == turn)
            return kMatrices[i];
    return kMatrices[0];
}

// The segments of a JPEG before its first scan: where the payload of the
// first APP1 segment that starts with Signature begins, and its length.
bool findApp1(const QByteArray& jpeg, const char* signature, std::size_t signatureSize, qsizetype& payload,
              qsizetype& length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype pos = 2;
    while (pos + 3 < size && p[pos] == 0xFF) {
        qsizetype at = pos;
        while (at + 3 < size && p[at + 1] == 0xFF)
            ++at;
        const unsigned char marker = p[at + 1];
        // Coded picture data follows the start of scan and has no segment lengths to step by, so
        // the search must end here.
        if (marker == 0xDA || marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos = at + 2;
            continue;
        }
        // The length is big-endian and counts its own two bytes: 0x00 0x10 means 14 payload bytes
        // from at + 4 and the next marker at at + 18. Less than 2, or more than the data holds,
        // ends the search.
        const qsizetype segment = (qsizetype(p[at + 2]) << 8) | p[at + 3];
        if (segment < 2 || at + 2 + segment > size)
            return false;
        if (marker == 0xE1 && std::size_t(segment - 2) >= signatureSize &&
            std::memcmp(p + at + 4, signature, signatureSize) == 0) {
            payload = at + 4;
            length = segment - 2;
            return true;
        }
        pos = at + 2 + segment;
    }
    return false;
}

constexpr char kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
// sizeof also counts the string's terminating zero, which belongs to the XMP signature and is
// matched with it.
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";

// The TIFF structure inside an EXIF segment, read and patched in place.
// Every read is bounds-checked; a value out of range reads as 0.
class TTiff {
public:
    // The array is held by reference and its pointer fetched again on each access, so an edit that
    // reallocates it leaves no stale pointer. FSize, however, stays as given here.
    TTiff(QByteArray& jpeg, qsizetype start, qsizetype size) : FJpeg(jpeg), FStart(start), FSize(size)
    {
        if (size >= 8) {
            const char* p = jpeg.constData() + start;
            FValid = (p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M');
            FLittle = p[0] == 'I';
        }
    }
    bool Valid() const { return FValid; }
    qsizetype Size() const { return FSize; }
    std::uint32_t U16(qsizetype at) const
    {
        if (at < 0 || at + 2 > FSize)
            return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(FJpeg.constData() + FStart + at);
        return FLittle ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
    }
    std::uint32_t U32(qsizetype at) const
    {
        if (at < 0 || at + 4 > FSize)
            return 0;
        const std::uint32_t a = U16(at);
        const std::uint32_t b = U16(at + 2);
        return FLittle ? a | (b << 16) : (a << 16) | b;
    }
    // The caller must pass an offset within the segment, as SetValue does for an entry found by
    // Entry. data() detaches a shared QByteArray first, so other copies keep their bytes.
    void SetU16(qsizetype at, std::uint32_t value)
    {
        char* p = FJpeg.data() + FStart + at;
        p[FLittle ? 0 : 1] = char(value & 0xFF);
        p[FLittle ? 1 : 0] = char((value >> 8) & 0xFF);
    }
    void SetU32(qsizetype at, std::uint32_t value)
    {
        SetU16(at + (FLittle ? 0 : 2), value & 0xFFFF);
        SetU16(at + (FLittle ? 2 : 0), value >> 16);
    }
    // The offset of the IFD after the one at Ifd (0 for IFD0's own offset).
    qsizetype NextIfd(qsizetype ifd) const
    {
        if (ifd == 0)
            return U32(4);
        // An IFD is a 2-byte count, 12 bytes per entry and then the next offset: with 3 entries at
        // 8, that offset is read at 46. The 0 that ends the chain is rejected by Entry.
        return U32(ifd + 2 + 12 * qsizetype(U16(ifd)));
    }
    // The offset of Tag's entry in the IFD at Ifd; -1 when it is missing.
    qsizetype Entry(qsizetype ifd, std::uint32_t tag) const
    {
        if (ifd < 8 || ifd + 2 > FSize)
            return -1;
        const qsizetype count = U16(ifd);
        // The scan does not rely on the entries being sorted, and the first of duplicates wins. An
        // entry returned has all its 12 bytes inside the segment.
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype entry = ifd + 2 + 12 * i;
            if (entry + 12 > FSize)
                return -1;
            if (U16(entry) == tag)
                return entry;
        }
        return -1;
    }
    // A SHORT or LONG entry's single value; -1 for anything else.
    std::int64_t Value(qsizetype entry) const
    {
        // With a count of 1 the value itself stands at entry + 8, not an offset to it. A -1 from
        // Entry passes through, so the calls can be chained, and 64 bits keep a large LONG from
        // looking negative.
        if (entry < 0 || U32(entry + 4) != 1)
            return -1;
        const std::uint32_t type = U16(entry + 2);
        if (type == 3)
            return U16(entry + 8);
        if (type == 4)
            return U32(entry + 8);
        return -1;
    }
    bool SetValue(qsizetype entry, std::uint32_t value)
    {
        const std::uint32_t type = U16(entry + 2);
        if (type == 3 && value <= 0xFFFF)
            SetU16(entry + 8, value);
        else if (type == 4)
            SetU32(entry + 8, value);
        else
            return false;
        return true;
    }

private:
    QByteArray& FJpeg;
    qsizetype FStart;
    qsizetype FSize;
    bool FValid = false;
    bool FLittle = true;
};

constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint32_t kThumbnailOffsetTag = 0x0201;
constexpr std::uint32_t kThumbnailLengthTag = 0x0202;

// XMP may repeat the orientation (tiff:Orientation, as an attribute or an
// element); it is set to 1 in place, as readers that prefer XMP would turn
// the picture again.
void uprightXmp(QByteArray& jpeg)
{
    qsizetype payload = 0;
    qsizetype length = 0;
    if (!findApp1(jpeg, kXmpSignature, sizeof kXmpSignature, payload, length))
        return;
    const QByteArray name("tiff:Orientation");
    qsizetype at = payload;
    const qsizetype end = payload + length;
    while ((at = jpeg.indexOf(name, at)) >= 0 && at + name.size() + 2 < end) {
        qsizetype value = at + name.size();
        if (jpeg[value] == '=')
            ++value;
        if (jpeg[value] == '"' || jpeg[value] == '\'' || jpeg[value] == '>')
            ++value;
        // In tiff:Orientation="6" the digit is two bytes past the name, in the element form
        // tiff:Orientation>6 one byte. One digit replaces another, so the segment length stays
        // right.
        if (value < end && jpeg[value] >= '2' && jpeg[value] <= '8')
            jpeg[value] = '1';
        at = value;
    }
}

// Sets the EXIF orientation to 1 and turns the EXIF thumbnail by Turn (edge
// blocks trimmed), both in place: the EXIF layout stays as it was, except
// that a turned thumbnail larger than the old one grows the segment when it
// ends it (and is refused when it does not).
bool uprightExif(QByteArray& jpeg, TJpegTurn turn, QString* error)
{
    uprightXmp(jpeg);
    qsizetype payload = 0;
    qsizetype length = 0;
    if (!findApp1(jpeg, kExifSignature, sizeof kExifSignature, payload, length))
        return true;
    const qsizetype tiffStart = payload + qsizetype(sizeof kExifSignature);
    TTiff tiff(jpeg, tiffStart, length - qsizetype(sizeof kExifSignature));
    if (!tiff.Valid())
        return true;
    const qsizetype ifd0 = tiff.NextIfd(0);
    const qsizetype orientation = tiff.Entry(ifd0, kOrientationTag);
    if (orientation >= 0)
        tiff.SetValue(orientation, 1);
    if (turn == TJpegTurn::None)
        return true;
    const qsizetype ifd1 = tiff.NextIfd(ifd0);
    const qsizetype offsetEntry = tiff.Entry(ifd1, kThumbnailOffsetTag);
    const qsizetype lengthEntry = tiff.Entry(ifd1, kThumbnailLengthTag);
    const std::int64_t thumbAt = tiff.Value(offsetEntry);
    const std::int64_t thumbSize = tiff.Value(lengthEntry);
    // Value gives -1 for a missing entry, so a file without a second IFD or thumbnail also leaves
    // here, as a success.
    if (thumbAt <= 0 || thumbSize <= 0 || thumbAt + thumbSize > tiff.Size())
        return true;
    const QByteArray thumbnail = jpeg.mid(tiffStart + thumbAt, thumbSize);
    if (!thumbnail.startsWith("\xFF\xD8"))
        return true;
    // Made for the turned data, the Huffman tables almost always make the
    // thumbnail smaller than it was, so that it fits where it stood.
    QByteArray standard;
    QString reason;
    if (!TurnJpegData(thumbnail, turn, true, standard, &reason)) {
        setError(error, QStringLiteral("the EXIF thumbnail cannot be turned: ") + reason);
        return false;
    }
    const QByteArray optimized = OptimizeJpegCoding(standard);
    const QByteArray& turned = !optimized.isEmpty() && optimized.size() < standard.size() ? optimized : standard;
    // The new thumbnail starts at the old offset, so no offset in the EXIF changes. What is left
    // of its old room is zeroed.
    if (turned.size() <= thumbSize) {
        std::memcpy(jpeg.data() + tiffStart + thumbAt, turned.constData(), std::size_t(turned.size()));
        std::memset(jpeg.data() + tiffStart + thumbAt + turned.size(), 0, std::size_t(thumbSize - turned.size()));
    } else {
        const qsizetype grow = turned.size() - thumbSize;
        // Growing shifts whatever follows, so the TIFF offsets stay right only if the thumbnail
        // ends the segment. The 16-bit segment length also counts its own two bytes, which length
        // leaves out: a length of 65000 may grow by 200 to 65202, one of 65400 may not.
        if (thumbAt + thumbSize != tiff.Size() || length + 2 + grow > 0xFFFF) {
            setError(error, QStringLiteral("the turned EXIF thumbnail does not fit in its place"));
            return false;
        }
        jpeg.replace(tiffStart + thumbAt, thumbSize, turned);
        // The length field stands just before the payload and is big-endian whatever the TIFF's
        // byte order: 65202 is written as 0xFE 0xB2.
        const qsizetype segment = length + 2 + grow;
        jpeg[payload - 2] = char(segment >> 8);
        jpeg[payload - 1] = char(segment & 0xFF);
    }
    TTiff patched(jpeg, tiffStart, tiff.Size() + std::max<qsizetype>(0, turned.size() - thumbSize));
    if (!patched.SetValue(lengthEntry, std::uint32_t(turned.size()))) {
        setError(error, QStringLiteral("the EXIF thumbnail length cannot be written"));
        return false;
    }
    return true;
}

} // namespace

// The 0 that OrientationOf gives for a missing tag ends in None, as does a value such as 9, so
// TurnBytes can pass either on.
TJpegTurn TLosslessTurn::ForOrientation(int orientation)
{
    switch (orientation) {
    case 2:
        return TJpegTurn::FlipH;
    case 3:
        return TJpegTurn::Rotate180;
    case 4:
        return TJpegTurn::FlipV;
    case 5:
        return TJpegTurn::Transpose;
    case 6:
        return TJpegTurn::Rotate90;
    case 7:
        return TJpegTurn::Transverse;
    case 8:
        return TJpegTurn::Rotate270;
    default:
        return TJpegTurn::None;
    }
}

TJpegTurn TLosslessTurn::ForDegrees(int degrees)
{
    switch (degrees) {
    case 90:
        return TJpegTurn::Rotate90;
    case 180:
        return TJpegTurn::Rotate180;
    case 270:
        return TJpegTurn::Rotate270;
    default:
        return TJpegTurn::None;
    }
}

// The product is second times first, and the order matters: FlipH then Rotate90 gives {0, -1, -1,
// 0}, Transverse, while Rotate90 then FlipH gives {0, 1, 1, 0}, Transpose.
TJpegTurn TLosslessTurn::Then(TJpegTurn first, TJpegTurn second)
{
    const TMatrix a = matrixOf(first);
    const TMatrix b = matrixOf(second);
    const TMatrix product = {b[0] * a[0] + b[1] * a[2], b[0] * a[1] + b[1] * a[3], b[2] * a[0] + b[3] * a[2],
                             b[2] * a[1] + b[3] * a[3]};
    for (std::size_t i = 0; i < kMatrices.size(); ++i)
        if (kMatrices[i] == product)
            return kTurns[i];
    // The product of two of the eight matrices is again one of them, so the loop above finds a
    // match.
    return TJpegTurn::None;
}

// JPEG allows partial blocks only at the right and bottom edges. For 1000x800 pixels in 16x16
// blocks, 1000 % 16 is 8 and 800 % 16 is 0: FlipH gives false, but Rotate90, which brings the
// bottom edge to the left, gives true. Transpose swaps right and bottom, so it needs no check.
bool TLosslessTurn::MovesWholeBlocks(const TJpegBlockGrid& grid, TJpegTurn turn)
{
    const bool wholeColumns = grid.McuWidth > 0 && grid.Width % grid.McuWidth == 0;
    const bool wholeRows = grid.McuHeight > 0 && grid.Height % grid.McuHeight == 0;
    // The blocks that move to the other side: the right edge's column for a
    // horizontal mirror, the bottom edge's row for a vertical one.
    switch (turn) {
    case TJpegTurn::FlipH:
    case TJpegTurn::Rotate270:
        return wholeColumns;
    case TJpegTurn::FlipV:
    case TJpegTurn::Rotate90:
        return wholeRows;
    case TJpegTurn::Rotate180:
    case TJpegTurn::Transverse:
        return wholeColumns && wholeRows;
    case TJpegTurn::None:
    case TJpegTurn::Transpose:
        break;
    }
    return true;
}

int TLosslessTurn::OrientationOf(const QByteArray& jpeg)
{
    qsizetype payload = 0;
    qsizetype length = 0;
    if (!findApp1(jpeg, kExifSignature, sizeof kExifSignature, payload, length))
        return 0;
    // TTiff takes a non-const array for its setters. The object here is const and reads through
    // constData, so the caller's data is neither changed nor detached.
    QByteArray& data = const_cast<QByteArray&>(jpeg);
    const TTiff tiff(data, payload + qsizetype(sizeof kExifSignature), length - qsizetype(sizeof kExifSignature));
    if (!tiff.Valid())
        return 0;
    const std::int64_t value = tiff.Value(tiff.Entry(tiff.NextIfd(0), kOrientationTag));
    return value < 0 ? 0 : int(value);
}

// out is a finished picture only with Turned: a failure in uprightExif can leave it partly
// patched, and Unchanged and PartialEdge do not write it.
TLosslessTurn::TResult TLosslessTurn::TurnBytes(const QByteArray& jpeg, TJpegTurn turn, bool trim, QByteArray& out,
                                                QString* error)
{
    TJpegBlockGrid grid;
    if (!ReadJpegBlockGrid(jpeg, grid, error))
        return TResult::Failed;
    const int orientation = OrientationOf(jpeg);
    const TJpegTurn whole = Then(ForOrientation(orientation), turn);
    if (whole == TJpegTurn::None) {
        // 0 is no orientation and 1 is upright. Anything higher needs its tag rewritten though no
        // block moves: orientation 6 and Rotate270 cancel out, and 9 stands for no turn.
        if (orientation <= 1)
            return TResult::Unchanged;
        // Turns that cancel out: only the orientation is made upright.
        out = jpeg;
        return uprightExif(out, TJpegTurn::None, error) ? TResult::Turned : TResult::Failed;
    }
    if (!trim && !MovesWholeBlocks(grid, whole)) {
        setError(error, QStringLiteral("the picture's width or height is not a multiple of %1x%2 pixels")
                            .arg(grid.McuWidth)
                            .arg(grid.McuHeight));
        return TResult::PartialEdge;
    }
    if (!TurnJpegData(jpeg, whole, trim, out, error))
        return TResult::Failed;
    // Patched after the turn: with the old orientation left in out, viewers would turn the turned
    // picture once more.
    return uprightExif(out, whole, error) ? TResult::Turned : TResult::Failed;
}

TLosslessTurn::TResult TLosslessTurn::TurnFile(const QString& path, TJpegTurn turn, bool trim, QString* error)
{
    // Read before the file is replaced, as writing gives it a new time; SetFileWriteTime puts this
    // one back.
    const TFileTime time = GetFileWriteTime(path);
    QByteArray original;
    if (!ReadEditedFile(path, original, error))
        return TResult::Failed;
    QByteArray turned;
    const TResult result = TurnBytes(original, turn, trim, turned, error);
    if (result != TResult::Turned)
        return result;
    if (!ReplaceFileContents(path, turned, error))
        return TResult::Failed;
    // As after an EXIF edit the file keeps its modification time, so its
    // entries in the desktop's thumbnail cache must go.
    SetFileWriteTime(path, time);
    TThumbnailCache().Forget(path);
    return TResult::Turned;
}

TLosslessTurn::TResult TLosslessTurn::TurnUpright(const QString& path, bool trim, QString* error)
{
    QString marker;
    const int degrees = RotationMarkOf(path, &marker);
    const TResult result = TurnFile(path, ForDegrees(degrees), trim, error);
    // Once the turn is in the file the marker must go, or the next call would turn the picture
    // again. After PartialEdge or Failed it stays, so the turn can still be made, for instance
    // with trim.
    if ((result == TResult::Turned || result == TResult::Unchanged) && !marker.isEmpty())
        RemoveMarkerFile(marker);
    return result;
}
