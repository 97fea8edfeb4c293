// The uniform form (Data, Bitmap) in which the main window runs any effect or
// adjustment on the shown picture: each transform changes Bitmap in place
// (the 90-degree turns also swap its width and height), reading what it
// needs from Data. Source-to-destination adjustments run with the bitmap as
// both source and destination. Same thread rules as the operations.
#pragma once

#include <vector>

#include <QString>

#include "effects/EffectParams.h"

class TBitmap;

using TEffectTransform = void (*)(const TEffectParams& Data, TBitmap& Bitmap);

struct TEffectTransformEntry {
    const char* Name; // the operation's name, e.g. "GrayScale", "ChangeHue"
    TEffectTransform Transform;
};

// Every filter and adjustment, in the order of the menus.
const std::vector<TEffectTransformEntry>& EffectTransforms();

// The transform of the operation called Name (case-sensitive), or nullptr.
TEffectTransform FindEffectTransform(const QString& Name);

void GrayScaleTransform(const TEffectParams& Data, TBitmap& Bitmap);
void BlurSoftTransform(const TEffectParams& Data, TBitmap& Bitmap);
void SharpenTransform(const TEffectParams& Data, TBitmap& Bitmap);
void ReverseColorTransform(const TEffectParams& Data, TBitmap& Bitmap);
void ExposureTransform(const TEffectParams& Data, TBitmap& Bitmap);
void EmbossTransform(const TEffectParams& Data, TBitmap& Bitmap);
void EngraveTransform(const TEffectParams& Data, TBitmap& Bitmap);
void MergeTransform(const TEffectParams& Data, TBitmap& Bitmap);
void CoverTransform(const TEffectParams& Data, TBitmap& Bitmap);
void WoodcutTransform(const TEffectParams& Data, TBitmap& Bitmap);
void WatercolorTransform(const TEffectParams& Data, TBitmap& Bitmap);
void CanvasOutTransform(const TEffectParams& Data, TBitmap& Bitmap);
void LamplightTransform(const TEffectParams& Data, TBitmap& Bitmap);
void BrightDarkTransform(const TEffectParams& Data, TBitmap& Bitmap);

void ChangeRGBTransform(const TEffectParams& Data, TBitmap& Bitmap);
void ChangeHueTransform(const TEffectParams& Data, TBitmap& Bitmap);
void ChangeBrightnessTransform(const TEffectParams& Data, TBitmap& Bitmap);
void ChangeBrightness2Transform(const TEffectParams& Data, TBitmap& Bitmap);
void ChangeSaturationTransform(const TEffectParams& Data, TBitmap& Bitmap);
void EnhanceContrastTransform(const TEffectParams& Data, TBitmap& Bitmap);
void WeakenContrastTransform(const TEffectParams& Data, TBitmap& Bitmap);
void HorzMirrorTransform(const TEffectParams& Data, TBitmap& Bitmap);
void VertMirrorTransform(const TEffectParams& Data, TBitmap& Bitmap);
void Levorotation90Transform(const TEffectParams& Data, TBitmap& Bitmap);
void Dextrorotation90Transform(const TEffectParams& Data, TBitmap& Bitmap);
void Rotate180Transform(const TEffectParams& Data, TBitmap& Bitmap);
