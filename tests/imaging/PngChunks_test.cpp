// Reading a PNG only up to the end of its image data, its text within a
// small limit, and writing text keys as tEXt chunks that any PNG reader
// accepts.
#include <algorithm>
#include <functional>
#include <cstring>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <zlib.h>

#include "imaging/PngChunks.h"

namespace {

// 4 MiB, the limit handed to ReadPngHead for the picture; the small test images stay far below it.
constexpr qint64 MaxPicture = 4 << 20;

// Bytes with zeros inside them.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    // Taking the length from the array keeps zeros inside the literal, where a constructor from a
    // plain C string would stop at the first one. N - 1 drops the terminator: "Thumb::MTime\0" "1"
    // has N = 15 and gives 14 bytes.
    return QByteArray(text, N - 1);
}

// A PNG file made of pieces, some of them long runs of one byte that are
// never held in memory; it counts how many bytes were read from it.
class TPlantedPng : public QIODevice {
public:
    // A run of 0 marks a piece whose bytes are held literally.
    void Add(const QByteArray& bytes) { FPieces.push_back({bytes, 0}); }
    void AddRun(qint64 size) { FPieces.push_back({QByteArray(), size}); }
    // A chunk whose data is size bytes: key, a zero, then 'x' up to size.
    void AddLongText(const QByteArray& key, qint64 size)
    {
        QByteArray head;
        // The length field covers the data alone: the key, its zero and the run. For "Comment" and
        // 1024 that is 7 + 1 + 1016, which is why the run below is size minus the key minus one.
        appendU32(head, static_cast<std::uint32_t>(size));
        head += "tEXt" + key + '\0';
        Add(head);
        AddRun(size - key.size() - 1);
        Add(QByteArray(4, '\0')); // the checksum is never reached
    }
    // Counts what readData handed out, including bytes that QIODevice buffers ahead or skips over
    // for its caller.
    qint64 BytesRead() const { return FRead; }

    // A sequential device cannot seek, so a reader can pass over a chunk only by reading it, and
    // the skipped bytes show up in the count.
    bool isSequential() const override { return true; }
    qint64 size() const override
    {
        qint64 total = 0;
        for (const TPiece& piece : FPieces)
            total += piece.Length();
        return total;
    }

    // Appends the highest byte first, as PNG stores its numbers: 1024 becomes 00 00 04 00. It is
    // public and static because chunk() uses it as well.
    static void appendU32(QByteArray& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>(value >> shift);
    }

protected:
    // Walks the pieces from the start on each call and copies from those that reach past FRead
    // until the request is filled. With a literal piece of 10 bytes, then a run of 100, FRead at 6
    // and most at 20, it copies 4 bytes from the first and 16 from the run.
    qint64 readData(char* data, qint64 most) override
    {
        qint64 done = 0;
        qint64 start = 0;
        for (const TPiece& piece : FPieces) {
            const qint64 end = start + piece.Length();
            if (FRead < end && done < most) {
                // Never negative: a later piece is entered only once the earlier ones are used up,
                // because a piece left unfinished means done has reached most.
                const qint64 from = FRead - start;
                const qint64 count = std::min(most - done, end - FRead);
                if (piece.Run)
                    std::memset(data + done, 'x', static_cast<std::size_t>(count));
                else
                    std::memcpy(data + done, piece.Bytes.constData() + from, static_cast<std::size_t>(count));
                done += count;
                FRead += count;
            }
            start = end;
        }
        // With no size to go by on a sequential device, -1 tells QIODevice that nothing more will
        // come.
        return done > 0 ? done : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct TPiece {
        QByteArray Bytes;
        // Nonzero means that many bytes of 'x' generated on demand, with Bytes left empty; zero
        // means the piece is Bytes.
        qint64 Run;
        qint64 Length() const { return Run ? Run : Bytes.size(); }
    };
    std::vector<TPiece> FPieces;
    // Both the position within the joined pieces and the total read. It never goes back, so each
    // device serves a single reading.
    qint64 FRead = 0;
};

QImage redSquare()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

QByteArray encoded(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return bytes;
}

// The chunks of a PNG: type and data.
std::vector<std::pair<QByteArray, QByteArray>> chunksOf(const QByteArray& png)
{
    std::vector<std::pair<QByteArray, QByteArray>> chunks;
    // Skips the eight bytes of the PNG signature, which is not checked here.
    qsizetype at = 8;
    // 12 bytes is the smallest chunk: length, type and checksum of four bytes each with no data. A
    // shorter rest ends the walk.
    while (at + 12 <= png.size()) {
        const auto* u = reinterpret_cast<const unsigned char*>(png.constData() + at);
        // Each byte is widened before the shift, so a high top byte does not overflow an int.
        const qsizetype length = qsizetype(u[0]) << 24 | qsizetype(u[1]) << 16 | qsizetype(u[2]) << 8 | u[3];
        chunks.emplace_back(png.mid(at + 4, 4), png.mid(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

// Builds a whole chunk with a valid checksum. The type must have four letters. The checksum covers
// type and data but not the length, hence the separate body.
QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    TPlantedPng::appendU32(out, static_cast<std::uint32_t>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    TPlantedPng::appendU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                                                 static_cast<uInt>(body.size()))));
    return out;
}

// The PNG of image split where its image data begins and after it ends.
struct TSplitPng {
    QByteArray BeforeData, Data, AfterData;
};
// indexOf finds the type letters, and the length field sits four bytes before them, so each cut
// falls on a chunk border. Data runs from the first IDAT up to IEND. Needs a PNG that holds both.
TSplitPng split(const QByteArray& png)
{
    const qsizetype data = png.indexOf("IDAT") - 4;
    const qsizetype end = png.indexOf("IEND") - 4;
    return {png.left(data), png.mid(data, end - data), png.mid(end)};
}

TEST(PngChunks, TextBeforeTheImageDataIsReadInEveryForm)
{
    QImage image = redSquare();
    const QString longUri = QStringLiteral("file:///") + QString(200, QLatin1Char('a'));
    image.setText(QStringLiteral("Thumb::URI"), longUri);     // compressed by Qt
    image.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("1700000000"));
    image.setText(QStringLiteral("Title"), QStringLiteral("Gr\u00fc\u00df \u4e16\u754c")); // iTXt
    const QByteArray png = encoded(image);
    QBuffer device;
    device.setData(png);
    device.open(QIODevice::ReadOnly);
    TPngHead head;
    ASSERT_TRUE(ReadPngHead(device, MaxPicture, head));
    EXPECT_EQ(head.Text["Thumb::URI"], longUri.toLatin1());
    EXPECT_EQ(head.Text["Thumb::MTime"], "1700000000");
    EXPECT_EQ(QString::fromUtf8(head.Text["Title"]), QStringLiteral("Gr\u00fc\u00df \u4e16\u754c"));

    // What is left for the decoder is the picture without any text.
    QImage picture;
    // Decoding head.Picture alone proves that it is a complete PNG and not just a run of chunks.
    ASSERT_TRUE(picture.loadFromData(head.Picture, "png"));
    EXPECT_EQ(picture.pixel(8, 8), qRgb(255, 0, 0));
    EXPECT_TRUE(picture.textKeys().isEmpty());
    for (const auto& [type, data] : chunksOf(head.Picture))
        EXPECT_TRUE(type != "tEXt" && type != "zTXt" && type != "iTXt") << type.constData();
}

TEST(PngChunks, PaddedFilesAreRefusedOrCutAfterFewReads)
{
    const TSplitPng parts = split(encoded(redSquare()));
    const QByteArray uri = chunk("tEXt", bytes("Thumb::URI\0file:///a.png"));
    // A zTXt value of 32 MB of one letter: 32 KB compressed.
    const QByteArray bomb = chunk("zTXt", bytes("Thumb::URI\0\0") + qCompress(QByteArray(32 << 20, 'x')).mid(4));
    struct Case {
        const char* Name;
        std::function<void(TPlantedPng&)> Make;
        bool Read;
    };
    const Case cases[] = {
        {"100 text chunks of 1 MB before the image data",
         [&](TPlantedPng& f) {
             f.Add(parts.BeforeData + uri);
             for (int i = 0; i < 100; ++i)
                 f.AddLongText("Comment", 1 << 20);
             f.Add(parts.Data + parts.AfterData);
         },
         false},
        {"1000 text chunks of 1 KB before the image data",
         [&](TPlantedPng& f) {
             f.Add(parts.BeforeData + uri);
             // No single chunk is large here, but each takes 12 + 1024 bytes, about 1 MB in all,
             // so the limit has to hold for the sum of the text.
             for (int i = 0; i < 1000; ++i)
                 f.AddLongText("Comment", 1024);
             f.Add(parts.Data + parts.AfterData);
         },
         false},
        {"a compressed value of 32 MB",
         [&](TPlantedPng& f) { f.Add(parts.BeforeData + bomb + parts.Data + parts.AfterData); }, false},
        {"100 text chunks of 1 MB after the image data",
         [&](TPlantedPng& f) {
             // Reading ends with the image data, so this text costs nothing and the file is
             // accepted.
             f.Add(parts.BeforeData + uri + parts.Data);
             for (int i = 0; i < 100; ++i)
                 f.AddLongText("Comment", 1 << 20);
             f.Add(parts.AfterData);
         },
         true},
        {"an image data chunk of 1 GB",
         [&](TPlantedPng& f) {
             QByteArray head;
             // 1 << 30 is a length PNG permits, so the refusal has to come from the MaxPicture
             // limit and not from a malformed field.
             TPlantedPng::appendU32(head, 1u << 30);
             f.Add(parts.BeforeData + uri + head + "IDAT");
             f.AddRun(qint64(1) << 30);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlantedPng file;
        c.Make(file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TPngHead head;
        EXPECT_EQ(ReadPngHead(file, MaxPicture, head), c.Read);
        // Holds for accepted and refused files alike: the real picture parts, the text allowance
        // and 1 KB of slack. A reader that ran through the planted runs would exceed it by far.
        EXPECT_LE(file.BytesRead(), parts.BeforeData.size() + parts.Data.size() + MaxPngTextBytes + 1024);
        if (c.Read) {
            EXPECT_EQ(head.Text["Thumb::URI"], "file:///a.png");
            // count() looks without inserting, while the brackets would create an empty entry for
            // an absent key.
            EXPECT_EQ(head.Text.count("Comment"), 0u);
            QImage picture;
            ASSERT_TRUE(picture.loadFromData(head.Picture, "png"));
            EXPECT_EQ(picture.pixel(8, 8), qRgb(255, 0, 0));
        }
    }
}

TEST(PngChunks, DamagedFilesReadWhatTheyHold)
{
    const TSplitPng parts = split(encoded(redSquare()));
    QByteArray badSum = chunk("tEXt", bytes("Thumb::URI\0file:///a.png"));
    // Flips one bit in the last byte of the checksum, leaving key and value intact, so only a
    // reader that verifies the sum leaves the chunk out.
    badSum[badSum.size() - 1] = static_cast<char>(badSum[badSum.size() - 1] ^ 1);
    struct Case {
        const char* Name;
        QByteArray Bytes;
        bool Read;
    };
    // Damage to a text chunk costs only that text, and the good one after it is still read.
    // Missing or cut image data fails the whole read, as does a wrong signature or an empty file.
    const Case cases[] = {
        {"a text chunk with a wrong checksum is left out",
         parts.BeforeData + badSum + chunk("tEXt", bytes("Thumb::MTime\0" "1")) + parts.Data + parts.AfterData, true},
        {"cut inside the image data", parts.BeforeData + parts.Data.left(parts.Data.size() / 2), false},
        {"no image data", parts.BeforeData + parts.AfterData, false},
        {"no PNG", QByteArray("GIF89a") + parts.Data, false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QBuffer device;
        device.setData(c.Bytes);
        device.open(QIODevice::ReadOnly);
        TPngHead head;
        ASSERT_EQ(ReadPngHead(device, MaxPicture, head), c.Read);
        if (c.Read) {
            EXPECT_EQ(head.Text.count("Thumb::URI"), 0u);
            EXPECT_EQ(head.Text["Thumb::MTime"], "1");
        }
    }
}

TEST(PngChunks, TextIsWrittenAsPlainTextChunksAnyReaderAccepts)
{
    // Longer than the URI that Qt compressed in the first test, so it shows that length does not
    // switch the writer to zTXt. The percent escapes must come back unchanged.
    const QByteArray uri = "file:///" + QByteArray(300, 'b') + "/c%20d.png";
    const QByteArray png =
        WithPngText(encoded(redSquare()), {{"Thumb::URI", uri}, {"Thumb::MTime", "1700000000"}, {"Software", "Mirel"}});
    ASSERT_FALSE(png.isEmpty());
    const auto chunks = chunksOf(png);
    // Also guards the access to chunks[0] below.
    ASSERT_GE(chunks.size(), 5u);
    // PNG requires IHDR to be the first chunk, so the texts have to be inserted after it.
    EXPECT_EQ(chunks[0].first, "IHDR");
    std::vector<QByteArray> texts;
    for (const auto& [type, data] : chunks) {
        EXPECT_TRUE(type != "zTXt" && type != "iTXt") << type.constData();
        if (type == "tEXt")
            texts.push_back(data);
    }
    // The texts come out sorted by key, not in the order they were passed above. The literal is
    // split after \0 because an octal escape takes up to three digits and would swallow the
    // leading "17" of the number.
    EXPECT_EQ(texts, (std::vector<QByteArray>{bytes("Software\0Mirel"), bytes("Thumb::MTime\0" "1700000000"),
                                              bytes("Thumb::URI\0") + uri}));
    // Qt's reader (libpng) drops text chunks whose checksum is wrong.
    QImageReader reader;
    QBuffer device;
    device.setData(png);
    // The buffer is not opened here; QImageReader opens a closed device for reading by itself.
    reader.setDevice(&device);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.text(QStringLiteral("Thumb::URI")).toLatin1(), uri);
    EXPECT_EQ(image.text(QStringLiteral("Thumb::MTime")), QStringLiteral("1700000000"));

    // Failure is reported as an empty array.
    EXPECT_TRUE(WithPngText("not a PNG", {{"a", "b"}}).isEmpty());
    // PNG limits a text key to 79 bytes, so one of 80 is refused.
    EXPECT_TRUE(WithPngText(encoded(redSquare()), {{QByteArray(80, 'k'), "b"}}).isEmpty());
}

} // namespace
