/*
 * Gives the tests file access, a way to empty folders by raw file names, a time limit for work
 * that may hang, and pictures to build and compare. Pixels are three bytes, blue first; PixelAt
 * and SetPixel translate between that order and Rgb, which has red first.
 */
#include "common/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TestDataPath(const QString& relative)
{
    return QStringLiteral(MIREL_TESTDATA_DIR "/") + relative;
}

QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TByteNamesCleaner::TByteNamesCleaner(const QString& folder)
    : FFolder(QFile::encodeName(folder))
{
}

TByteNamesCleaner::~TByteNamesCleaner()
{
    std::error_code ignored;
    // The names are gathered before the first removal, since the standard leaves open what a
    // directory iterator returns once entries go away. Errors are dropped, and the folder itself
    // stays.
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder.toStdString(), ignored))
        entries.push_back(entry.path());
    for (const auto& entry : entries)
        std::filesystem::remove_all(entry, ignored);
}

bool WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool FinishesWithin(int timeoutMs, std::function<void()> work)
{
    struct TDone {
        std::mutex Lock;
        std::condition_variable Signal;
        bool Finished = false;
    };
    // Shared ownership: after a timeout the detached thread still locks and signals this state,
    // when the caller's frame is long gone.
    auto done = std::make_shared<TDone>();
    std::thread([done, work = std::move(work)] {
        work();
        std::lock_guard<std::mutex> lock(done->Lock);
        done->Finished = true;
        done->Signal.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(done->Lock);
    // The predicate covers work that finished before the wait began, and wake-ups without a
    // signal.
    return done->Signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done->Finished; });
}

Rgb PixelAt(const TBitmap& bitmap, int row, int col)
{
    const std::uint8_t* p = bitmap.Scanline(row) + 3 * col;
    return {p[2], p[1], p[0]};
}

void SetPixel(TBitmap& bitmap, int row, int col, Rgb value)
{
    std::uint8_t* p = bitmap.Scanline(row) + 3 * col;
    p[0] = value.b;
    p[1] = value.g;
    p[2] = value.r;
}

TBitmap SolidBitmap(int width, int height, Rgb value)
{
    TBitmap bitmap(width, height);
    bitmap.Fill(value.r, value.g, value.b);
    return bitmap;
}

TBitmap NoiseBitmap(int width, int height, std::uint32_t seed)
{
    TBitmap bitmap(width, height);
    // A xorshift generator never leaves state 0, so the + 1 gives seed 0 a state of 1. The top
    // byte of each new state becomes one colour byte.
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (int i = 0; i < 3 * width; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            p[i] = static_cast<std::uint8_t>(state >> 24);
        }
    }
    return bitmap;
}

bool SamePixels(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    // Only the 3 * width pixel bytes of a row count, not padding after them.
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Scanline(y), b.Scanline(y), 3 * static_cast<std::size_t>(a.Width())) != 0)
            return false;
    return true;
}

std::string Describe(Rgb value)
{
    return "(" + std::to_string(value.r) + ", " + std::to_string(value.g) + ", " + std::to_string(value.b) + ")";
}
