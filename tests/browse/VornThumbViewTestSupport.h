// Helpers of the thumbnail view and thread tests: picture files with chosen
// sizes and EXIF fields written into temporary folders, and waiting for the
// view's worker threads while the event loop runs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QThread>

namespace thumbtest {

// EXIF fields to write; empty texts and zero numbers are left out.
struct TExifSpec {
    QByteArray Make;
    QByteArray Model;
    int Orientation = 0;
    // The denominator decides whether the fraction is written: a numerator of 0 over a positive
    // denominator still goes into the file, while a denominator of 0 leaves the field out.
    std::uint32_t ExposureNum = 0, ExposureDen = 0;
    std::uint32_t FocalNum = 0, FocalDen = 0;
    QByteArray DateTimeOriginal;
    bool WithThumbnail = false;
};

namespace detail {

// One directory entry before its place in the file is known. Data holds the value bytes in
// little-endian order, and Count is the number of values of the type, not of bytes: one rational
// has Count 1 and eight bytes.
struct TEntry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::uint32_t Count;
    QByteArray Data;
};

// Low byte first, to agree with the "II" mark that ExifSegment puts at the start of the TIFF data.
inline void Put16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

inline void Put32(QByteArray& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

inline TEntry Ascii(std::uint16_t tag, const QByteArray& text)
{
    // The closing NUL belongs to the value and is counted: "Canon" gives Count 6 and six bytes.
    return {tag, 2, std::uint32_t(text.size() + 1), text + '\0'};
}

inline TEntry Short(std::uint16_t tag, std::uint16_t value)
{
    QByteArray d;
    Put16(d, value);
    return {tag, 3, 1, d};
}

inline TEntry Long(std::uint16_t tag, std::uint32_t value)
{
    QByteArray d;
    Put32(d, value);
    return {tag, 4, 1, d};
}

inline TEntry Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den)
{
    QByteArray d;
    Put32(d, num);
    Put32(d, den);
    return {tag, 5, 1, d};
}

// Must count exactly the bytes WriteIfd appends, because ExifSegment computes the offsets from it
// before anything is written. A directory with one rational takes 2 + 12 + 4 + 8 = 26 bytes.
inline std::uint32_t IfdSize(const std::vector<TEntry>& entries)
{
    std::uint32_t size = 2 + 12 * std::uint32_t(entries.size()) + 4;
    for (const TEntry& e : entries)
        if (e.Data.size() > 4)
            size += std::uint32_t(e.Data.size() + (e.Data.size() & 1));
    return size;
}

// Writes an IFD that starts at Offset within the TIFF data.
inline void WriteIfd(QByteArray& tiff, std::uint32_t offset, const std::vector<TEntry>& entries, std::uint32_t next)
{
    Put16(tiff, std::uint16_t(entries.size()));
    // Long values go right behind the entry table and its link to the next directory. Offsets
    // count from the start of the TIFF data, not from the start of the segment.
    std::uint32_t data = offset + 2 + 12 * std::uint32_t(entries.size()) + 4;
    QByteArray area;
    for (const TEntry& e : entries) {
        Put16(tiff, e.Tag);
        Put16(tiff, e.Type);
        Put32(tiff, e.Count);
        if (e.Data.size() <= 4) {
            tiff.append(e.Data);
            // Short values sit in the entry itself, padded to the four bytes of the offset field,
            // so that each entry stays 12 bytes long.
            tiff.append(QByteArray(4 - e.Data.size(), '\0'));
        } else {
            Put32(tiff, data + std::uint32_t(area.size()));
            area.append(e.Data);
            // The padding byte keeps the next value at an even offset. IfdSize adds the same byte.
            if (e.Data.size() & 1)
                area.append('\0');
        }
    }
    Put32(tiff, next);
    tiff.append(area);
}

inline QByteArray JpegBytes(const QImage& image, int quality = 85)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

} // namespace detail

// The APP1 segment (marker included) holding the fields.
inline QByteArray ExifSegment(const TExifSpec& spec)
{
    using namespace detail;
    // TIFF wants the entries of a directory in ascending tag order, and WriteIfd does not sort, so
    // a new field must be pushed at its place in the order.
    std::vector<TEntry> ifd0, exif, ifd1;
    if (!spec.Make.isEmpty())
        ifd0.push_back(Ascii(0x010F, spec.Make));
    if (!spec.Model.isEmpty())
        ifd0.push_back(Ascii(0x0110, spec.Model));
    if (spec.Orientation > 0)
        ifd0.push_back(Short(0x0112, std::uint16_t(spec.Orientation)));
    if (spec.ExposureDen > 0)
        exif.push_back(Rational(0x829A, spec.ExposureNum, spec.ExposureDen));
    if (!spec.DateTimeOriginal.isEmpty())
        exif.push_back(Ascii(0x9003, spec.DateTimeOriginal));
    if (spec.FocalDen > 0)
        exif.push_back(Rational(0x920A, spec.FocalNum, spec.FocalDen));
    QByteArray thumb;
    if (spec.WithThumbnail) {
        QImage small(160, 120, QImage::Format_RGB32);
        small.fill(qRgb(40, 120, 200));
        thumb = JpegBytes(small, 80);
        ifd1.push_back(Short(0x0103, 6));
        // The offset is not known yet. The 0 is replaced further down by a value of the same size,
        // so the directory sizes computed in between stay right.
        ifd1.push_back(Long(0x0201, 0));
        ifd1.push_back(Long(0x0202, std::uint32_t(thumb.size())));
    }
    if (!exif.empty())
        ifd0.push_back(Long(0x8769, 0));

    // The header takes eight bytes: the four of the byte order mark and magic number, then the
    // offset of the first directory.
    const std::uint32_t ifd0At = 8;
    const std::uint32_t exifAt = ifd0At + IfdSize(ifd0);
    // A directory without entries is not written and takes no room, so the next part moves up to
    // its place.
    const std::uint32_t ifd1At = exifAt + (exif.empty() ? 0 : IfdSize(exif));
    const std::uint32_t thumbAt = ifd1At + (ifd1.empty() ? 0 : IfdSize(ifd1));
    for (TEntry& e : ifd0)
        if (e.Tag == 0x8769)
            e = Long(0x8769, exifAt);
    for (TEntry& e : ifd1)
        if (e.Tag == 0x0201)
            e = Long(0x0201, thumbAt);

    // The length is passed because the text contains a NUL, at which the constructor would
    // otherwise stop.
    QByteArray tiff("II*\0", 4);
    Put32(tiff, ifd0At);
    // The link from the first directory to the second is how a reader finds the thumbnail; 0 ends
    // the chain.
    WriteIfd(tiff, ifd0At, ifd0, ifd1.empty() ? 0 : ifd1At);
    if (!exif.empty())
        WriteIfd(tiff, exifAt, exif, 0);
    if (!ifd1.empty())
        WriteIfd(tiff, ifd1At, ifd1, 0);
    tiff.append(thumb);

    QByteArray segment("\xFF\xE1", 2);
    // The length counts its own two bytes and the six of the identifier, but not the marker. It is
    // stored high byte first, unlike the TIFF data, and in 16 bits, so the segment has to stay
    // below 64 KB.
    const int length = 2 + 6 + tiff.size();
    segment.append(char((length >> 8) & 0xFF));
    segment.append(char(length & 0xFF));
    segment.append(QByteArray("Exif\0\0", 6));
    segment.append(tiff);
    return segment;
}

// A colour JPEG of the given size with the EXIF fields, written to Path.
inline bool WriteJpeg(
    const QString& path, int width, int height, const TExifSpec& spec = TExifSpec(), QRgb fill = qRgb(200, 60, 30))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes = detail::JpegBytes(image);
    if (bytes.size() < 2)
        return false;
    const bool withExif = spec.WithThumbnail || spec.Orientation > 0 || !spec.Make.isEmpty() || !spec.Model.isEmpty()
        || spec.ExposureDen > 0 || spec.FocalDen > 0 || !spec.DateTimeOriginal.isEmpty();
    // Offset 2 is right behind the start-of-image marker, ahead of the segments the encoder wrote.
    if (withExif)
        bytes.insert(2, ExifSegment(spec));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Any small file (not a picture).
inline bool WriteText(const QString& path, const QByteArray& content = "text")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Runs the event loop until Done holds or the time is up; true when it holds.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 20000)
{
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The short sleep leaves the processor to the worker threads instead of spinning on an
        // empty event queue.
        QThread::msleep(1);
    }
    return true;
}

} // namespace thumbtest
