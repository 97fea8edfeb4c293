// Decodes made ahead: DecodeJpeg takes one only for exactly the call it was
// made for, each at most once, and the store keeps no more than it may.
#include <gtest/gtest.h>

#include <cstring>

#include <QByteArray>

#include "effects/Bitmap.h"
#include "imaging/ColourTransform.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegDecodeStore.h"

namespace {

QByteArray Jpeg(int width, int height, std::uint8_t shade)
{
    TBitmap bitmap(width, height);
    bitmap.Fill(shade, shade, shade);
    return EncodeJpeg(bitmap);
}

// A bitmap no decode of those files could give: a stored one is told apart.
TBitmap Marked(int width, int height)
{
    TBitmap bitmap(width, height);
    bitmap.Fill(1, 2, 3);
    return bitmap;
}

bool IsMarked(const TBitmap& bitmap)
{
    return !bitmap.Empty() && bitmap.Scanline(0)[0] == 3 && bitmap.Scanline(0)[1] == 2 && bitmap.Scanline(0)[2] == 1;
}

const std::uint8_t* Data(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

class JpegDecodeStoreTest : public ::testing::Test {
protected:
    void SetUp() override { TJpegDecodeStore::Clear(); }
    void TearDown() override { TJpegDecodeStore::Clear(); }
};

} // namespace

TEST_F(JpegDecodeStoreTest, DecodeTakesOnlyTheDecodeMadeForThatCall)
{
    const QByteArray file = Jpeg(64, 48, 200);
    QByteArray lookAlike = file;
    lookAlike[lookAlike.size() - 3] = static_cast<char>(lookAlike[lookAlike.size() - 3] ^ 1);
    const TJpegDecodeStore::TKey made {2, false, TJpegPurpose::Display, TColourTransform::Enabled()};
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int Denom;
        bool Fast;
        TJpegPurpose Purpose;
        bool Taken;
    } cases[] = {
        {"the same call", file, 2, false, TJpegPurpose::Display, true},
        {"another scale", file, 4, false, TJpegPurpose::Display, false},
        {"fast mode", file, 2, true, TJpegPurpose::Display, false},
        {"a thumbnail", file, 2, false, TJpegPurpose::Thumbnail, false},
        {"a file differing in one byte", lookAlike, 2, false, TJpegPurpose::Display, false},
        {"a shorter file", file.left(file.size() - 1), 2, false, TJpegPurpose::Display, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TJpegDecodeStore::Clear();
        TJpegDecodeStore::Put(file, made, Marked(32, 24));
        TBitmap out;
        ASSERT_TRUE(DecodeJpeg(Data(c.Bytes), static_cast<std::size_t>(c.Bytes.size()), c.Denom, out, c.Fast, c.Purpose));
        EXPECT_EQ(IsMarked(out), c.Taken);
        EXPECT_EQ(TJpegDecodeStore::Count(), c.Taken ? 0 : 1);
    }
}

TEST_F(JpegDecodeStoreTest, ADecodeIsTakenOnceAndTheOldestGoesFirst)
{
    const TJpegDecodeStore::TKey key {1, false, TJpegPurpose::Display, TColourTransform::Enabled()};
    const QByteArray files[] = {Jpeg(16, 16, 10), Jpeg(16, 16, 90), Jpeg(16, 16, 170)};
    for (const QByteArray& file : files)
        TJpegDecodeStore::Put(file, key, Marked(16, 16));
    EXPECT_EQ(TJpegDecodeStore::Count(), TJpegDecodeStore::Capacity);
    EXPECT_FALSE(TJpegDecodeStore::Holds(files[0], key)) << "the oldest was kept over the newest";
    EXPECT_TRUE(TJpegDecodeStore::Holds(files[2], key));

    TBitmap out;
    EXPECT_TRUE(TJpegDecodeStore::Take(Data(files[2]), static_cast<std::size_t>(files[2].size()), key, out));
    EXPECT_TRUE(IsMarked(out));
    TBitmap again;
    ASSERT_TRUE(DecodeJpeg(Data(files[2]), static_cast<std::size_t>(files[2].size()), 1, again));
    EXPECT_FALSE(IsMarked(again)) << "a decode made ahead was given twice";
}

TEST_F(JpegDecodeStoreTest, AStoredDecodeIsWhatAFreshDecodeMakes)
{
    const QByteArray file = Jpeg(400, 300, 120);
    for (const int denom : {1, 2, 4, 8}) {
        SCOPED_TRACE(denom);
        TBitmap fresh;
        ASSERT_TRUE(DecodeJpegFresh(Data(file), static_cast<std::size_t>(file.size()), denom, fresh));
        TJpegDecodeStore::Put(file, {denom, false, TJpegPurpose::Display, TColourTransform::Enabled()}, fresh);
        TBitmap shown;
        ASSERT_TRUE(DecodeJpeg(Data(file), static_cast<std::size_t>(file.size()), denom, shown));
        ASSERT_EQ(shown.Width(), fresh.Width());
        ASSERT_EQ(shown.Height(), fresh.Height());
        for (int y = 0; y < shown.Height(); ++y)
            ASSERT_EQ(0, std::memcmp(shown.Scanline(y), fresh.Scanline(y), 3 * static_cast<std::size_t>(shown.Width())));
    }
}
