#include "imaging/DateTaken.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include "imaging/ExifData.h"
#include "imaging/GdipTypes.h"
#include "shell/ReadOnlyFile.h"

std::int64_t ExifDateToMSecs(const QByteArray& text)
{
    // Read digit by digit: parsing by a format text costs more than the
    // rest of a file's look-up.
    static const int starts[] = {0, 5, 8, 11, 14, 17};
    static const int widths[] = {4, 2, 2, 2, 2, 2};
    int parts[6] = {};
    if (text.size() < 19)
        return 0;
    for (int p = 0; p < 6; ++p) {
        for (int i = starts[p]; i < starts[p] + widths[p]; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return 0;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid())
        return 0;
    // Through the zone's own tables: converting through local time asks the
    // C library, which looks at the zone file again for every date.
    thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
    return QDateTime(date, time, zone).toMSecsSinceEpoch();
}

namespace {

std::uint32_t readUnsigned(const uchar* p, int bytes, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return value;
}

// The ASCII value of Tag in the IFD at Offset of a TIFF structure, or of the
// EXIF sub-IFD it points to; empty when missing. Every offset is checked
// against the block's size.
QByteArray findAscii(const QByteArray& tiff, std::uint32_t offset, std::uint16_t tag, int depth)
{
    const auto* data = reinterpret_cast<const uchar*>(tiff.constData());
    const std::uint32_t size = static_cast<std::uint32_t>(tiff.size());
    const bool big = tiff.startsWith("MM");
    if (depth > 1 || offset < 8 || offset + 2 > size)
        return QByteArray();
    const std::uint32_t count = readUnsigned(data + offset, 2, big);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t entry = offset + 2 + n * 12;
        if (entry + 12 > size)
            break;
        const std::uint32_t id = readUnsigned(data + entry, 2, big);
        const std::uint32_t length = readUnsigned(data + entry + 4, 4, big);
        const std::uint32_t value = readUnsigned(data + entry + 8, 4, big);
        if (id == tag && length > 4 && length <= 64 && value < size && length <= size - value)
            return tiff.mid(value, length);
        if (id == 0x8769) // the EXIF sub-IFD, where the dates of the shot are
            if (QByteArray found = findAscii(tiff, value, tag, depth + 1); !found.isEmpty())
                return found;
    }
    return QByteArray();
}

// The bytes first read of a file: a camera's EXIF block usually ends well
// inside them, and reading more of each of thousands of files would cost
// more than the rest of a listing.
constexpr qint64 FirstReadBytes = 8 * 1024;

// A JPEG's EXIF block read segment by segment from the file, without its
// picture data: the block is a TIFF structure after "Exif\0\0". Empty when
// the file is no JPEG or has none. Head holds the file's first bytes;
// what lies past them is read as needed.
QByteArray jpegExifBlock(const TReadOnlyFile& file, const QByteArray& head)
{
    auto bytesAt = [&](qint64 offset, qint64 length) {
        if (offset + length <= head.size())
            return head.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
        return file.ReadAt(offset, length);
    };
    if (!head.startsWith(QByteArray("\xFF\xD8", 2)))
        return QByteArray();
    qint64 pos = 2;
    for (;;) {
        const QByteArray header = bytesAt(pos, 4);
        if (header.size() < 4 || uchar(header[0]) != 0xFF)
            return QByteArray();
        const uchar type = uchar(header[1]);
        const int length = (uchar(header[2]) << 8) | uchar(header[3]);
        // Start of scan or of picture data: no EXIF block before it.
        if (type == 0xDA || type == 0xD9 || length < 2)
            return QByteArray();
        if (type == 0xE1) {
            const QByteArray segment = bytesAt(pos + 4, length - 2);
            if (segment.startsWith(QByteArray("Exif\0\0", 6)))
                return segment.mid(6);
        }
        pos += 2 + length;
    }
}

} // namespace

std::int64_t ReadDateTaken(const TReadOnlyFile& file)
{
    if (!file.IsOpen())
        return 0;
    // A JPEG's block is found and read by hand: going through exiv2 for
    // each of thousands of files would take most of a listing's time.
    const QByteArray head = file.ReadAt(0, FirstReadBytes);
    const QByteArray tiff = jpegExifBlock(file, head);
    if (tiff.size() >= 8) {
        const bool big = tiff.startsWith("MM");
        const auto* data = reinterpret_cast<const uchar*>(tiff.constData());
        return ExifDateToMSecs(findAscii(tiff, readUnsigned(data + 4, 4, big), PropertyTagExifDTOrig, 0));
    }
    const QByteArray whole = file.ReadAt(0, DateTakenHeadBytes);
    if (whole.isEmpty())
        return 0;
    TExifBlock block;
    if (!ReadFileExifBlock(whole.constData(), static_cast<std::size_t>(whole.size()), block))
        return 0;
    for (const TPropertyItem& item : block.Items)
        if (item.Id == PropertyTagExifDTOrig)
            return ExifDateToMSecs(item.Value);
    return 0;
}

std::int64_t ReadDateTaken(const QString& path)
{
    return ReadDateTaken(TReadOnlyFile(path));
}
