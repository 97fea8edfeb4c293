// Pictures with an embedded wide-gamut profile decode to the sRGB values
// lcms2 itself gives for their pixels while colour management is on, and to
// their own values while it is off. The profile is made here with lcms2, with
// the primaries and gamma of Adobe RGB (1998).
#include <cstdlib>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/ColourTransform.h"
#include "imaging/GdipImage.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegImage.h"
#include "imaging/ThumbnailMaker.h"

namespace {

QByteArray adobeLikeProfile()
{
    // The chromaticity of the D65 white point, which sRGB uses as well, so neutral greys should
    // stay neutral.
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // 563 / 256 is 2.19921875. All three channels share the one curve, so it is freed once, after
    // the profile has taken its own copy.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    // With no buffer the call just reports the size needed; the second call fills the array.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// What lcms2 makes of one Adobe-like pixel in sRGB, computed in floating
// point without the 8-bit shortcuts the decoder uses.
Rgb expectedSrgb(const QByteArray& profile, Rgb raw)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.constData(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_RGB_DBL, srgb, TYPE_RGB_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    // Doubles in lcms2 RGB run from 0 to 1, not from 0 to 255.
    const double in[3] = {raw.r / 255.0, raw.g / 255.0, raw.b / 255.0};
    double out[3] = {0, 0, 0};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    const auto byte = [](double v) {
        // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
        // Colours outside sRGB can come out below 0 or above 1, and casting those to a byte
        // unclamped would be undefined.
        const double scaled = v * 255.0 + 0.5;
        return static_cast<std::uint8_t>(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
    };
    return {byte(out[0]), byte(out[1]), byte(out[2])};
}

// The profile as APP2 "ICC_PROFILE" segment right after the SOI marker.
QByteArray withIccSegment(const QByteArray& jpeg, const QByteArray& profile)
{
    // The explicit length takes the two marker bytes and leaves out the literal's closing zero.
    QByteArray segment("\xFF\xE2", 2);
    // The length counts its own two bytes, the identifier, the chunk numbers and the profile, but
    // not the marker. For 400 profile bytes it is 416 = 0x01A0, written high byte first. Two bytes
    // hold at most 65535, so a profile above 65519 bytes would need several segments.
    const int length = 2 + 12 + 2 + static_cast<int>(profile.size());
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
    // Twelve bytes are the eleven characters and the closing zero, which is part of the
    // identifier.
    segment.append("ICC_PROFILE", 12);
    // Chunk number 1 of 1, counted from 1.
    segment.append('\x01').append('\x01');
    segment.append(profile);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Four flat patches of 32 x 32, so that JPEG's loss stays inside each.
const Rgb kPatches[4] = {{200, 60, 40}, {40, 170, 80}, {70, 80, 210}, {128, 128, 128}};

TBitmap patchBitmap()
{
    TBitmap bitmap(64, 64);
    // Patches are numbered in reading order: row 40, column 10 gives 1 * 2 + 0 = patch 2.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            SetPixel(bitmap, y, x, kPatches[(y / 32) * 2 + x / 32]);
    return bitmap;
}

// The centre of patch I in a picture of Size x Size.
Rgb patchCentre(const TBitmap& bitmap, int i)
{
    // Derived from the actual width, so the same call serves full-size and scaled results: patch 3
    // is read at (48, 48) in a 64-pixel picture and at (24, 24) in a 32-pixel one. The picture has
    // to be square. The centre is the point furthest from the edges, where compression and scaling
    // mix neighbouring colours.
    const int half = bitmap.Width() / 2;
    return PixelAt(bitmap, (i / 2) * half + half / 2, (i % 2) * half + half / 2);
}

// Makes one patch picture available as JPEG and PNG, both carrying the same profile. Each test
// gets fresh files in its own temporary folder, but the colour settings are static and outlive the
// test.
class ColourManaged : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profile has to exist first, since both files embed it.
        Profile = adobeLikeProfile();
        Jpeg = withIccSegment(EncodeJpeg(patchBitmap(), 95), Profile);
        JpegPath = Dir.filePath(QStringLiteral("adobe.jpg"));
        ASSERT_TRUE(WriteAll(JpegPath, Jpeg));
        QImage png = patchBitmap().AsQImage().convertToFormat(QImage::Format_RGB32);
        // Setting the colour space labels the pixels without converting them, so the file keeps
        // the patch values and a decode without colour management must return them.
        png.setColorSpace(QColorSpace::fromIccProfile(Profile));
        PngPath = Dir.filePath(QStringLiteral("adobe.png"));
        ASSERT_TRUE(png.save(PngPath, "PNG"));
    }
    void TearDown() override
    {
        // Both settings are shared by the whole process; left on, they would change what later
        // tests decode.
        TColourTransform::SetEnabled(false);
        TColourTransform::SetDisplayProfile(QByteArray());
    }

    QTemporaryDir Dir;
    QByteArray Profile;
    QByteArray Jpeg;
    QString JpegPath;
    QString PngPath;
};

// A plain function pointer is enough because the lambdas in the table capture nothing.
struct TDecodeRoute {
    const char* Name;
    TBitmap (*Decode)(const QString& path);
};

// The routes may return different sizes, so results are compared at patch centres and not pixel by
// pixel.
const TDecodeRoute kRoutes[] = {
    {"full-size decode", [](const QString& path) { return TGdipImage::FromFile(path).ToBitmap(0xFF000000); }},
    {"DCT-scaled draw",
     [](const QString& path) {
         TBitmap out(32, 32);
         TGdipImage::FromFile(path).DrawImage(out, 0, 0, 32, 32);
         return out;
     }},
    {"JPEG picture class",
     [](const QString& path) {
         QByteArray bytes = ReadAll(path);
         // The buffer reads from bytes without copying, so the array has to outlive it.
         QBuffer buffer(&bytes);
         buffer.open(QIODevice::ReadOnly);
         TJpegImage jpeg;
         jpeg.LoadFromStream(buffer);
         return jpeg.Bitmap();
     }},
    {"thumbnail", [](const QString& path) { return TBitmap::FromQImage(MakeThumbnail(path, 64, 64).Thumbnail); }},
};

TEST_F(ColourManaged, JpegDecodesToTheSrgbValuesOfLcms2AndToItsOwnValuesWhenOff)
{
    for (const TDecodeRoute& route : kRoutes) {
        SCOPED_TRACE(route.Name);
        TColourTransform::SetEnabled(false);
        // Both decodes use the same route, so compression loss and scaling affect them alike and
        // the setting is the one difference.
        const TBitmap raw = route.Decode(JpegPath);
        TColourTransform::SetEnabled(true);
        const TBitmap managed = route.Decode(JpegPath);
        ASSERT_FALSE(raw.Empty());
        ASSERT_EQ(managed.Width(), raw.Width());
        for (int i = 0; i < 4; ++i) {
            const Rgb own = patchCentre(raw, i);
            // Off: the file's own values (JPEG loses a little).
            EXPECT_NEAR(own.r, kPatches[i].r, 3) << i;
            EXPECT_NEAR(own.g, kPatches[i].g, 3) << i;
            EXPECT_NEAR(own.b, kPatches[i].b, 3) << i;
            // Starts from the decoded value, not from kPatches, so that the JPEG loss is not
            // counted as a colour error. The tolerance of 2 is left for 8-bit rounding in the
            // decoder.
            const Rgb want = expectedSrgb(Profile, own);
            const Rgb got = patchCentre(managed, i);
            EXPECT_NEAR(got.r, want.r, 2) << i << " " << Describe(got) << " want " << Describe(want);
            EXPECT_NEAR(got.g, want.g, 2) << i << " " << Describe(got) << " want " << Describe(want);
            EXPECT_NEAR(got.b, want.b, 2) << i << " " << Describe(got) << " want " << Describe(want);
        }
        // The saturated red patch moves well away from its Adobe values.
        EXPECT_GT(std::abs(patchCentre(managed, 0).r - patchCentre(raw, 0).r), 10);
    }
}

TEST_F(ColourManaged, PngWithIccChunkConvertsLosslessPixelsExactlyAsLcms2)
{
    TColourTransform::SetEnabled(false);
    const TBitmap raw = TGdipImage::FromFile(PngPath).ToBitmap(0xFF000000);
    TColourTransform::SetEnabled(true);
    const TBitmap managed = TGdipImage::FromFile(PngPath).ToBitmap(0xFF000000);
    ASSERT_FALSE(raw.Empty());
    for (int i = 0; i < 4; ++i) {
        // PNG is lossless, so the unmanaged values must match exactly and the expected colour can
        // be computed from the patch itself.
        EXPECT_EQ(patchCentre(raw, i), kPatches[i]) << i;
        const Rgb want = expectedSrgb(Profile, kPatches[i]);
        const Rgb got = patchCentre(managed, i);
        EXPECT_NEAR(got.r, want.r, 2) << i << " " << Describe(got) << " want " << Describe(want);
        EXPECT_NEAR(got.g, want.g, 2) << i;
        EXPECT_NEAR(got.b, want.b, 2) << i;
    }
}

// heif-enc carries the PNG's profile over into the HEIC file.
TEST_F(ColourManaged, HeicWithProfileConvertsLikeTheOtherFormats)
{
    const QString heic = Dir.filePath(QStringLiteral("adobe.heic"));
    QProcess encoder;
    // Merged channels bring the encoder's error output into the failure message below.
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("95"), QStringLiteral("-o"), heic, PngPath});
    // Waits up to two minutes. The condition also fails if heif-enc cannot be started, so the test
    // needs it on the search path.
    ASSERT_TRUE(encoder.waitForFinished(120000) && encoder.exitCode() == 0) << encoder.readAll().toStdString();
    TColourTransform::SetEnabled(false);
    const TBitmap raw = TGdipImage::FromFile(heic).ToBitmap(0xFF000000);
    TColourTransform::SetEnabled(true);
    const TBitmap managed = TGdipImage::FromFile(heic).ToBitmap(0xFF000000);
    ASSERT_FALSE(raw.Empty());
    for (int i = 0; i < 4; ++i) {
        // HEIC at quality 95 is lossy, so the values get a tolerance of 4 and, as with JPEG, the
        // expected colour starts from what was decoded.
        const Rgb own = patchCentre(raw, i);
        EXPECT_NEAR(own.r, kPatches[i].r, 4) << i;
        EXPECT_NEAR(own.g, kPatches[i].g, 4) << i;
        const Rgb want = expectedSrgb(Profile, own);
        const Rgb got = patchCentre(managed, i);
        EXPECT_NEAR(got.r, want.r, 2) << i << " " << Describe(got) << " want " << Describe(want);
        EXPECT_NEAR(got.g, want.g, 2) << i;
        EXPECT_NEAR(got.b, want.b, 2) << i;
    }
}

TEST_F(ColourManaged, PicturesWithoutProfileAndBrokenProfilesDecodeUnchanged)
{
    const QByteArray plain = EncodeJpeg(patchBitmap(), 95);
    // 400 letters are no valid profile, but the segment around them is well formed, so the picture
    // itself stays readable.
    QByteArray garbage(400, 'x');
    const QByteArray broken = withIccSegment(plain, garbage);
    for (const QByteArray& bytes : {plain, broken}) {
        TColourTransform::SetEnabled(false);
        const TBitmap raw = TGdipImage::FromBytes(bytes).ToBitmap(0xFF000000);
        TColourTransform::SetEnabled(true);
        const TBitmap managed = TGdipImage::FromBytes(bytes).ToBitmap(0xFF000000);
        ASSERT_FALSE(raw.Empty());
        // An exact comparison works because the same bytes are decoded twice and no conversion may
        // take place.
        EXPECT_TRUE(SamePixels(raw, managed));
    }
}

TEST_F(ColourManaged, OneTransformServesEveryPictureOfAProfile)
{
    TColourTransform::SetEnabled(true);
    TGdipImage::FromFile(JpegPath).ToBitmap(0xFF000000);
    // Taken after the first decode, which may add a transform. Comparing with this count, not with
    // a fixed number, keeps the test independent of what the cache held before.
    const int made = TColourTransform::CachedTransforms();
    for (int i = 0; i < 3; ++i)
        TGdipImage::FromFile(JpegPath).ToBitmap(0xFF000000);
    EXPECT_EQ(TColourTransform::CachedTransforms(), made);
    // The profile describes RGB, so it cannot convert CMYK pixels and the result must be inactive.
    // The same profile with a BGR layout works.
    EXPECT_FALSE(TColourTransform::For(Profile, TColourTransform::LayoutCmyk).Active());
    EXPECT_TRUE(TColourTransform::For(Profile, TColourTransform::LayoutBgr).Active());
    TColourTransform::SetEnabled(false);
    // Switching off must win even over a profile that was served a moment ago.
    EXPECT_FALSE(TColourTransform::For(Profile, TColourTransform::LayoutBgr).Active());
}

TEST_F(ColourManaged, PicturesGoToTheDisplaysOwnProfile)
{
    TColourTransform::SetEnabled(true);
    // The sRGB result is kept as the reference for the last step, before the display profile
    // changes.
    const TBitmap toSrgb = TGdipImage::FromFile(PngPath).ToBitmap(0xFF000000);
    // A display with the picture's own profile shows its values as they are.
    TColourTransform::SetDisplayProfile(Profile);
    // Source and display profile are now the same, so the conversion must cancel out exactly,
    // hence the comparison without tolerance.
    const TBitmap same = TGdipImage::FromFile(PngPath).ToBitmap(0xFF000000);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(patchCentre(same, i), kPatches[i]) << i;
    // Back to sRGB: the transforms made for the other display are gone.
    TColourTransform::SetDisplayProfile(QByteArray());
    // A transform kept from the other display would return the patch values again and differ from
    // the first result.
    EXPECT_TRUE(SamePixels(TGdipImage::FromFile(PngPath).ToBitmap(0xFF000000), toSrgb));
}

} // namespace
