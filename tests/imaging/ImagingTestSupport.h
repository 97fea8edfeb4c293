// Helpers for the imaging tests and the metafile player's: the small
// pictures kept beside the tests (also the fuzzer's seeds), building GIF and
// JPEG variants in memory, counting a picture's colours.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include "effects/Bitmap.h"

// A picture of tests/imaging/fuzz-corpus. Found from the test data folder,
// which the build names with its full path (a compiler cache may give
// __FILE__ as a path relative to the build folder).
inline QString SeedPath(const QString& name)
{
    return QDir::cleanPath(QStringLiteral(MIREL_TESTDATA_DIR "/../imaging/fuzz-corpus")) + QLatin1Char('/') + name;
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How many distinct colours a picture has, up to limit.
inline int ColourCount(const QImage& image, int limit = 3)
{
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seen.insert(row[x] & 0xFFFFFF);
            if (static_cast<int>(seen.size()) >= limit)
                return limit;
        }
    }
    return static_cast<int>(seen.size());
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An animated GIF whose frames are solid colours (0xRRGGBB) with the given
// delays in hundredths of a second.
QByteArray AnimatedGif(const std::vector<std::uint32_t>& colours, const std::vector<std::uint16_t>& delays,
                       int width = 4, int height = 3);

// A JPEG's bytes with the frame header's size fields replaced.
QByteArray WithJpegSize(const QByteArray& jpeg, int width, int height);

// Mean absolute difference per channel between two bitmaps of equal size
// (255 when the sizes differ).
double MeanDifference(const TBitmap& a, const TBitmap& b);

// A JPEG's bytes whose first Huffman table holds two one-bit codes: the
// header reads, but decoding fails before the first row.
QByteArray WithBrokenHuffmanTable(const QByteArray& jpeg);
