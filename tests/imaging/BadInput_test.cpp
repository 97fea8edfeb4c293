/*
 * Feeds damaged, cut and unsuitable files to the picture code and expects an empty or undecoded
 * result instead of a crash or a hang. A shared helper runs each byte array through metadata,
 * thumbnail, drawing and frame selection, and stops early if the picture is invalid. The damage
 * follows fixed rules, so a failure can be repeated. The last tests put named pipes where pictures
 * are expected, which needs a POSIX system.
 */
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/ExifProperties.h"
#include "imaging/GdipImage.h"
#include "imaging/GifFrames.h"
#include "imaging/JpegCodec.h"
#include "imaging/Picture.h"
#include "imaging/ThumbnailMaker.h"

namespace {

// Everything the program does with a listed or shown picture; the test is
// that none of it crashes, hangs or throws.
void exercise(const QByteArray& bytes)
{
    TGdipImage image = TGdipImage::FromBytes(bytes);
    // The metadata calls come before the validity check because they have to cope with an invalid
    // picture too.
    for (std::uint32_t id : image.PropertyIdList())
        (void)GetPropertyText(image, id);
    const TExifFields fields = ReadExifFields(image);
    // Starting at 0 keeps the frame selection below switched off if the call sets nothing.
    unsigned frames = 0, delayBytes = 0;
    std::unique_ptr<TPropertyItem> delays;
    GetGifFrameInfo(image, frames, delayBytes, delays);
    // An invalid picture must report zero sizes. Returning here also keeps a width of 0 out of the
    // scaling below.
    if (!image.IsValid()) {
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.GetPropertyItemSize(PropertyTagEquipMake), 0u);
        return;
    }
    const QSize size = ThumbnailSize(image.Width(), image.Height(), 80, 67, fields.Orientation, fields.HasThumbData);
    TGdipImage thumb = image.GetThumbnailImage(size.width(), size.height());
    thumb.RotateFlip(Rotate90FlipX);
    (void)thumb.ToQImage();
    TBitmap canvas(50, 40);
    image.DrawImage(canvas, 0, 0, 50, 40, InterpolationModeBilinear);
    // Frames count from 0, so this is the last one, which a cut file is most likely to have lost.
    if (frames > 1)
        SelectGifFrame(image, frames - 1);
    (void)image.ToBitmap(0xFF000000);
}

QStringList files(const QString& folder, const QString& pattern)
{
    QStringList out;
    const QDir dir(TestDataPath(folder));
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

TEST(BadInput, InvalidFilesFailCleanly)
{
    const QStringList invalid = files(QStringLiteral("invalid"), QStringLiteral("*"));
    // QDir lists a missing folder as empty, and the loop would then pass without having tested a
    // file.
    ASSERT_FALSE(invalid.isEmpty());
    for (const QString& path : invalid) {
        SCOPED_TRACE(path.toStdString());
        exercise(ReadAll(path));
        const TThumbnailResult result = MakeThumbnail(path, 80, 67);
        // A file in this folder may still decode in part, so the rule is just that a failed decode
        // carries no thumbnail.
        if (!result.Decoded) {
            EXPECT_TRUE(result.Thumbnail.isNull());
        }
    }
}

TEST(BadInput, TruncatedCameraFilesFailCleanly)
{
    for (const QString& path : files(QStringLiteral("camera"), QStringLiteral("*.jpg"))) {
        const QByteArray bytes = ReadAll(path);
        // The short cuts end among the first markers: 0 leaves an empty array and 2 just the JPEG
        // start marker. The eighths below end further in.
        for (int cut : {0, 1, 2, 3, 4, 11, 20, 100, 400, 1000}) {
            SCOPED_TRACE(QStringLiteral("%1 cut to %2").arg(path).arg(cut).toStdString());
            exercise(bytes.left(cut));
        }
        for (int part = 1; part < 8; ++part) {
            SCOPED_TRACE(QStringLiteral("%1 cut at %2/8").arg(path).arg(part).toStdString());
            exercise(bytes.left(bytes.size() * part / 8));
        }
    }
}

TEST(BadInput, BitFlippedCameraFilesFailCleanly)
{
    // A fixed seed gives the same flips on each run. It is carried from file to file, so adding a
    // file changes the flips in those after it.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps, and the lowest merely
        // alternates. Dropping eight of them matters because the bit number is taken modulo 8.
        return seed >> 8;
    };
    for (const QString& path : files(QStringLiteral("camera"), QStringLiteral("*.jpg"))) {
        const QByteArray bytes = ReadAll(path);
        for (int variant = 0; variant < 12; ++variant) {
            QByteArray flipped = bytes;
            // Most flips land in the first kilobytes, where the markers and
            // the EXIF block are.
            const int span = variant % 2 ? static_cast<int>(flipped.size()) : std::min<int>(4096, flipped.size());
            // Variant 0 flips one bit and variant 11 flips twelve.
            for (int n = 0; n < 1 + variant; ++n) {
                const int at = static_cast<int>(next() % static_cast<std::uint32_t>(span));
                flipped[at] = static_cast<char>(flipped[at] ^ (1 << (next() % 8)));
            }
            SCOPED_TRACE(QStringLiteral("%1 variant %2").arg(path).arg(variant).toStdString());
            exercise(flipped);
        }
    }
}

TEST(BadInput, DamagedFilesThroughTheThumbnailMaker)
{
    QTemporaryDir dir;
    const QByteArray bytes = ReadAll(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    const QString path = dir.filePath(QStringLiteral("cut.jpg"));
    // Part 0 writes an empty file and part 10 the whole one, so both ends are covered.
    for (int part = 0; part <= 10; ++part) {
        ASSERT_TRUE(WriteAll(path, bytes.left(bytes.size() * part / 10)));
        const TThumbnailResult result = MakeThumbnail(path, 80, 67);
        if (!result.Decoded) {
            EXPECT_TRUE(result.Thumbnail.isNull());
            // A cut file can keep a readable header and so a width, even though its pixels are
            // lost. The placeholder text is required when the width is 0.
            if (result.Width == 0) {
                EXPECT_EQ(result.ImageInfo, QStringLiteral("0X0*??"));
            }
        }
    }
}

TEST(BadInput, CorruptedSeedsOfEveryFormatFailCleanly)
{
    const QDir seeds(SeedPath(QString()));
    for (const QString& name : seeds.entryList(QDir::Files)) {
        const QByteArray bytes = ReadAll(seeds.filePath(name));
        for (int cut = 1; cut < 10; ++cut) {
            SCOPED_TRACE(name.toStdString());
            exercise(bytes.left(bytes.size() * cut / 10));
            QByteArray flipped = bytes;
            // Inverting all eight bits always changes the byte. The index stays below the size for
            // any seed of at least one byte: 95 bytes and cut 9 give 85.
            flipped[bytes.size() * cut / 10] = static_cast<char>(~flipped[bytes.size() * cut / 10]);
            exercise(flipped);
        }
    }
}

TEST(BadInput, PipesAndFoldersAreNotOpened)
{
    // Opening a pipe for reading would block until a writer comes.
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The folder has a picture's extension, so the name alone cannot be what turns it away.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    for (const QString& path : {pipe, dir.filePath(QStringLiteral("folder.png"))}) {
        EXPECT_FALSE(TGdipImage::FromFile(path).IsValid());
        EXPECT_FALSE(MakeThumbnail(path, 80, 67).Decoded);
        TPicture picture;
        // TPicture reports failure by throwing, where the two calls above return a result to
        // query.
        EXPECT_THROW(picture.LoadFromFile(path), EPictureError);
    }
}

TEST(BadInput, PipeSwappedInBeforeThePixelDecodeIsNotOpened)
{
    // Only the head of a large JPEG is read at first; the rest is read when
    // the pixels are needed, from whatever then has the file's name.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(WriteAll(path, EncodeJpeg(NoiseBitmap(700, 500, 11), 95)));
    // The file must be larger than the first read, or nothing would be left to fetch later. Noise
    // compresses badly, which makes 700 x 500 pixels enough.
    ASSERT_GT(QFileInfo(path).size(), 256 * 1024);
    TGdipImage image = TGdipImage::FromFile(path);
    // The width shows that the header was read before the file is swapped for a pipe.
    ASSERT_EQ(image.Width(), 700);
    ASSERT_TRUE(QFile::remove(path));
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(mkfifo(native.constData(), 0600), 0);

    // A reader blocked on the pipe would wait for good: after a while a
    // writer comes and closes, which lets it go and shows it was there.
    std::atomic<bool> finished{false}, readerWasWaiting{false};
    std::thread rescuer([&] {
        // Gives the decode up to 300 x 10 ms, about three seconds, before stepping in.
        for (int i = 0; i < 300 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (finished)
            return;
        for (int i = 0; i < 100 && !finished; ++i) {
            // Opening a pipe for writing with O_NONBLOCK fails while no reader has it open, so
            // success proves that a reader is there.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerWasWaiting = true;
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const TBitmap pixels = image.ToBitmap(0);
    // Set after the decode returns, so that the rescuer stops. The join must come before the flag
    // is read and before the locals it captured by reference go away.
    finished = true;
    rescuer.join();
    EXPECT_TRUE(pixels.Empty());
    EXPECT_FALSE(readerWasWaiting);
}

} // namespace
