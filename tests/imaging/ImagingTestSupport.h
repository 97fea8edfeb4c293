// Helpers for the imaging tests: the small pictures kept beside the tests
// (also the fuzzer's seeds), building GIF and JPEG variants in memory.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
