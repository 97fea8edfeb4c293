// Helpers shared by the test programs: where the test pictures are, small
// bitmap builders and comparisons.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>

#include <QByteArray>
#include <QString>

#include "effects/Bitmap.h"

// A file or folder below the test pictures in tests/data (camera/, orientation/ ...).
QString TestDataPath(const QString& relative);

// The whole content of a file; empty when it cannot be read.
QByteArray ReadTestFile(const QString& path);
// Writes bytes as the whole content of a file, its folders made as needed;
// false when it cannot.
bool WriteTestFile(const QString& path, const QByteArray& bytes);

// Removes what a folder holds by the bytes of the names when it goes out of
// scope: Qt's temporary folders cannot remove names that are no UTF-8. Make
// it after the temporary folder, so that it runs first.
class TByteNamesCleaner {
public:
    explicit TByteNamesCleaner(const QString& folder);
    ~TByteNamesCleaner();
    TByteNamesCleaner(const TByteNamesCleaner&) = delete;
    TByteNamesCleaner& operator=(const TByteNamesCleaner&) = delete;

private:
    QByteArray FFolder;
};

// Hang guard: runs Work on a thread of its own and waits at most TimeoutMs
// for it. False when it had not finished by then; the thread is then left
// running (what Work uses must outlive it), so that the test fails instead
// of hanging.
bool FinishesWithin(int timeoutMs, std::function<void()> work);

// A bitmap of the given size whose pixel (row, col) is fn(row, col) -> {r, g, b}.
struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
Rgb PixelAt(const TBitmap& bitmap, int row, int col);
void SetPixel(TBitmap& bitmap, int row, int col, Rgb value);
TBitmap SolidBitmap(int width, int height, Rgb value);
// A bitmap with pseudo-random pixels, the same for the same seed.
TBitmap NoiseBitmap(int width, int height, std::uint32_t seed);
// True when both have the same size and the same pixel bytes.
bool SamePixels(const TBitmap& a, const TBitmap& b);

std::string Describe(Rgb value);

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
