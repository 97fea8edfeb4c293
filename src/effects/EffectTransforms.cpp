/*
 * Adapts filters and adjustments with differing arguments to one signature, so a caller can choose
 * an operation by name and run it without knowing its parameters. FindEffectTransform searches the
 * table built by EffectTransforms and returns a plain function pointer; calling that unpacks the
 * needed fields and forwards them. The adapters keep no state and return nothing, so the outcome
 * shows only in the bitmap.
 */
#include "effects/EffectTransforms.h"

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"

void GrayScaleTransform(const TEffectParams&, TBitmap& Bitmap)
{
    GrayScale(Bitmap);
}

void BlurSoftTransform(const TEffectParams&, TBitmap& Bitmap)
{
    BlurSoft(Bitmap);
}

void SharpenTransform(const TEffectParams&, TBitmap& Bitmap)
{
    Sharpen(Bitmap);
}

void ReverseColorTransform(const TEffectParams&, TBitmap& Bitmap)
{
    ReverseColor(Bitmap);
}

void ExposureTransform(const TEffectParams&, TBitmap& Bitmap)
{
    Exposure(Bitmap);
}

void EmbossTransform(const TEffectParams&, TBitmap& Bitmap)
{
    Emboss(Bitmap);
}

void EngraveTransform(const TEffectParams&, TBitmap& Bitmap)
{
    Engrave(Bitmap);
}

void MergeTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    Merge(Bitmap, Data.MergeColor);
}

// Only the low 8 bits of CoverPercent count, so 356 covers like 100 (356 - 256).
void CoverTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    Cover(Bitmap, Data.CoverColor, Data.CoverPercent);
}

void WoodcutTransform(const TEffectParams&, TBitmap& Bitmap)
{
    Woodcut(Bitmap);
}

void WatercolorTransform(const TEffectParams&, TBitmap& Bitmap)
{
    Watercolor(Bitmap);
}

// CanvasOut returns early for a radius below 1 or a side under 5 pixels. With the default radius
// 2, each pixel is fetched from 1 or 2 rows and columns away, clamped at the edges.
void CanvasOutTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    CanvasOut(Bitmap, Data.CanvasRadius);
}

// LightY serves as both centre row and radius: at the default 160 the disc reaches up to row 0,
// and a larger value moves the light down as well as widening it.
void LamplightTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    Lamplight(Bitmap, Data.LightX, Data.LightY, Data.LightM, Data.LightN);
}

void BrightDarkTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    BrightDark(Bitmap, Data.BrightDarkDivisor);
}

void ChangeRGBTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    ChangeRGB(Bitmap, Bitmap, Data.RedDelta, Data.GreenDelta, Data.BlueDelta);
}

void ChangeHueTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    ChangeHue(Bitmap, Bitmap, Data.HuePosition, Data.HueMaximum);
}

void ChangeBrightnessTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    ChangeBrightness(Bitmap, Bitmap, Data.Brightness);
}

// Reads the same Brightness field as ChangeBrightnessTransform, so one setting drives both.
void ChangeBrightness2Transform(const TEffectParams& Data, TBitmap& Bitmap)
{
    ChangeBrightness2(Bitmap, Bitmap, Data.Brightness);
}

void ChangeSaturationTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    ChangeSaturation(Bitmap, Bitmap, Data.Saturation);
}

void EnhanceContrastTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    EnhanceContrast(Bitmap, Data.ContrastStep);
}

void WeakenContrastTransform(const TEffectParams& Data, TBitmap& Bitmap)
{
    WeakenContrast(Bitmap, Data.ContrastStep);
}

void HorzMirrorTransform(const TEffectParams&, TBitmap& Bitmap)
{
    HorzMirror(Bitmap);
}

void VertMirrorTransform(const TEffectParams&, TBitmap& Bitmap)
{
    VertMirror(Bitmap);
}

// The turn builds a new bitmap and moves it into Bitmap: 640x480 becomes 480x640, and scanline
// pointers taken before the call must be fetched again.
void Levorotation90Transform(const TEffectParams&, TBitmap& Bitmap)
{
    Levorotation90(Bitmap);
}

void Dextrorotation90Transform(const TEffectParams&, TBitmap& Bitmap)
{
    Dextrorotation90(Bitmap);
}

void Rotate180Transform(const TEffectParams&, TBitmap& Bitmap)
{
    Rotate180(Bitmap);
}

const std::vector<TEffectTransformEntry>& EffectTransforms()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<TEffectTransformEntry> entries = {
        {"GrayScale", GrayScaleTransform},
        {"BlurSoft", BlurSoftTransform},
        {"Sharpen", SharpenTransform},
        {"ReverseColor", ReverseColorTransform},
        {"Exposure", ExposureTransform},
        {"Emboss", EmbossTransform},
        {"Engrave", EngraveTransform},
        {"Merge", MergeTransform},
        {"Cover", CoverTransform},
        {"Woodcut", WoodcutTransform},
        {"Watercolor", WatercolorTransform},
        {"CanvasOut", CanvasOutTransform},
        {"Lamplight", LamplightTransform},
        {"BrightDark", BrightDarkTransform},
        {"ChangeRGB", ChangeRGBTransform},
        {"ChangeHue", ChangeHueTransform},
        {"ChangeBrightness", ChangeBrightnessTransform},
        {"ChangeBrightness2", ChangeBrightness2Transform},
        {"ChangeSaturation", ChangeSaturationTransform},
        {"EnhanceContrast", EnhanceContrastTransform},
        {"WeakenContrast", WeakenContrastTransform},
        {"HorzMirror", HorzMirrorTransform},
        {"VertMirror", VertMirrorTransform},
        {"Levorotation90", Levorotation90Transform},
        {"Dextrorotation90", Dextrorotation90Transform},
        {"Rotate180", Rotate180Transform},
    };
    return entries;
}

TEffectTransform FindEffectTransform(const QString& Name)
{
    // The first match wins, so a second entry with the same name would never be reached.
    for (const TEffectTransformEntry& entry : EffectTransforms())
        if (Name == QLatin1String(entry.Name))
            return entry.Transform;
    // Callers must test for this before calling through the pointer.
    return nullptr;
}
