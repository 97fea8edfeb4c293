/*
 * Checks the table that leads from an operation's name to its transform, and the transforms behind
 * it. A transform takes a parameter record and a bitmap, which it changes in place. The tests look
 * transforms up by name, compare some with direct calls of the filters given the same values, and
 * run the whole table over tiny pictures with extreme records. A new operation has to be added to
 * the name list here, or the size comparison fails.
 */
#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "common/TestSupport.h"
#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/EffectTransforms.h"

TEST(EffectTransforms, EveryOperationIsFoundByName)
{
    const char* names[] = {"GrayScale", "BlurSoft", "Sharpen", "ReverseColor", "Exposure", "Emboss", "Engrave", "Merge",
        "Cover", "Woodcut", "Watercolor", "CanvasOut", "Lamplight", "BrightDark", "ChangeRGB", "ChangeHue",
        "ChangeBrightness", "ChangeBrightness2", "ChangeSaturation", "EnhanceContrast", "WeakenContrast", "HorzMirror",
        "VertMirror", "Levorotation90", "Dextrorotation90", "Rotate180"};
    for (const char* name : names)
        EXPECT_NE(FindEffectTransform(QString::fromLatin1(name)), nullptr) << name;
    // Together with the lookups above, equal sizes mean that the table holds no entry beyond these
    // names.
    EXPECT_EQ(EffectTransforms().size(), std::size(names));
    // The lookup is case-sensitive, and a name that isn't found, such as a null string, gives a
    // null pointer.
    EXPECT_EQ(FindEffectTransform(QStringLiteral("grayscale")), nullptr);
    EXPECT_EQ(FindEffectTransform(QString()), nullptr);
}

// The transforms read their parameters from the record.
TEST(EffectTransforms, ParametersComeFromTheRecord)
{
    const TBitmap noise = NoiseBitmap(40, 30, 41);
    // Fields that serve the same operation hold different values, so a transform that swapped two
    // of them would give another picture. The light position 20, 15 is the middle of the 40 by 30
    // picture.
    TEffectParams params;
    params.MergeColor = RGB(200, 10, 60);
    params.CoverColor = RGB(5, 250, 128);
    params.CoverPercent = 30;
    params.LightX = 20;
    params.LightY = 15;
    params.LightM = 90;
    params.LightN = 2;
    params.BrightDarkDivisor = 3;
    params.RedDelta = 30;
    params.GreenDelta = -60;
    params.BlueDelta = 7;
    params.HuePosition = 90;
    params.HueMaximum = 360;
    params.Brightness = -45;
    params.Saturation = 300;
    params.ContrastStep = 9;

    // The direct column does by hand what the transform should do with the same record.
    const struct {
        TEffectTransform transform;
        void (*direct)(TBitmap&, const TEffectParams&);
        const char* name;
    } cases[] = {
        {MergeTransform, [](TBitmap& b, const TEffectParams& p) { Merge(b, p.MergeColor); }, "Merge"},
        {CoverTransform, [](TBitmap& b, const TEffectParams& p) { Cover(b, p.CoverColor, p.CoverPercent); }, "Cover"},
        {LamplightTransform,
            [](TBitmap& b, const TEffectParams& p) { Lamplight(b, p.LightX, p.LightY, p.LightM, p.LightN); },
            "Lamplight"},
        {BrightDarkTransform, [](TBitmap& b, const TEffectParams& p) { BrightDark(b, p.BrightDarkDivisor); },
            "BrightDark"},
        {ChangeRGBTransform,
            [](TBitmap& b, const TEffectParams& p) {
                // This adjustment is called with a separate target of equal size, and the result
                // is copied back to match the transform's in-place form. The hue, brightness and
                // saturation rows do the same.
                TBitmap d(b.Width(), b.Height());
                ChangeRGB(b, d, p.RedDelta, p.GreenDelta, p.BlueDelta);
                b = d;
            },
            "ChangeRGB"},
        {ChangeHueTransform,
            [](TBitmap& b, const TEffectParams& p) {
                TBitmap d(b.Width(), b.Height());
                ChangeHue(b, d, p.HuePosition, p.HueMaximum);
                b = d;
            },
            "ChangeHue"},
        {ChangeBrightness2Transform,
            [](TBitmap& b, const TEffectParams& p) {
                TBitmap d(b.Width(), b.Height());
                ChangeBrightness2(b, d, p.Brightness);
                b = d;
            },
            "ChangeBrightness2"},
        {ChangeSaturationTransform,
            [](TBitmap& b, const TEffectParams& p) {
                TBitmap d(b.Width(), b.Height());
                ChangeSaturation(b, d, p.Saturation);
                b = d;
            },
            "ChangeSaturation"},
        {EnhanceContrastTransform, [](TBitmap& b, const TEffectParams& p) { EnhanceContrast(b, p.ContrastStep); },
            "EnhanceContrast"},
        {WeakenContrastTransform, [](TBitmap& b, const TEffectParams& p) { WeakenContrast(b, p.ContrastStep); },
            "WeakenContrast"},
    };
    for (const auto& c : cases) {
        // Both sides start from their own copy, so neither sees the other's changes.
        TBitmap viaTransform(noise);
        c.transform(params, viaTransform);
        TBitmap direct(noise);
        c.direct(direct, params);
        EXPECT_SAME_BITMAP(viaTransform, direct) << c.name;
        // Two calls that both did nothing would agree, so the result must also differ from the
        // source.
        EXPECT_FALSE(SamePixels(viaTransform, noise)) << c.name << " changed nothing";
    }
}

// Bad input never crashes: every operation on empty, single-pixel and thin
// pictures, with default and extreme parameters.
TEST(EffectTransforms, DegeneratePicturesAndExtremeParametersAreSafe)
{
    // -2147483647 - 1 spells the smallest int, because 2147483648 by itself doesn't fit an int.
    // Negating it overflows. The zeros for the divisor and the hue maximum are values a plain
    // division could not take. Fields not set here keep their defaults.
    TEffectParams extreme;
    extreme.CoverPercent = -2147483647 - 1;
    extreme.CanvasRadius = 2147483647;
    extreme.BrightDarkDivisor = 0;
    extreme.LightX = -2147483647 - 1;
    extreme.LightY = 2147483647;
    extreme.LightM = 2147483647;
    extreme.LightN = -2147483647 - 1;
    extreme.RedDelta = 2147483647;
    extreme.GreenDelta = -2147483647 - 1;
    extreme.HuePosition = 0;
    extreme.HueMaximum = 0;
    extreme.Brightness = -2147483647 - 1;
    extreme.Saturation = 2147483647;
    extreme.ContrastStep = -2147483647 - 1;
    // The sizes cover pictures empty in one or both directions, single rows and columns, and 2 by
    // 2, where every pixel lies on the border.
    const struct {
        int w, h;
    } sizes[] = {{0, 0}, {0, 3}, {3, 0}, {1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 5}};
    for (const TEffectParams& params : {TEffectParams(), extreme})
        for (const auto& size : sizes)
            for (const TEffectTransformEntry& entry : EffectTransforms()) {
                TBitmap bitmap = NoiseBitmap(size.w, size.h, 3);
                entry.Transform(params, bitmap);
                // The suffix matches Levorotation90 and Dextrorotation90 but not Rotate180, which
                // keeps its sides. A 1 by 9 picture becomes 9 by 1, whereas an empty 0 by 3 one
                // must stay 0 by 3.
                const bool turned = QByteArray(entry.Name).endsWith("rotation90") && size.w > 0 && size.h > 0;
                EXPECT_EQ(bitmap.Width(), turned ? size.h : size.w) << entry.Name;
                EXPECT_EQ(bitmap.Height(), turned ? size.w : size.h) << entry.Name;
            }
}
