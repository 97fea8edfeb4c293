// TEffectParams: the parameters a picture operation may need, handed to its
// transform as Data. The main window fills it from its own settings so that
// the operations never see the window; each transform reads only its fields.
// A plain value; copy it freely.
#pragma once

#include "effects/Color.h"

struct TEffectParams {
    // Merge and Cover (colours as stored in the settings, 0x00BBGGRR).
    TColor MergeColor = clNavy;
    TColor CoverColor = clNavy;
    int CoverPercent = 50; // 1..100; only the low 8 bits count
    // Oil painting and darkening.
    int CanvasRadius = 2;
    int BrightDarkDivisor = 2;
    // Lamplight: centre column X, centre row and radius Y, strength M, offset N.
    int LightX = 230;
    int LightY = 160;
    int LightM = 200;
    int LightN = 1;
    // Colour adjustments.
    int RedDelta = 0;
    int GreenDelta = 0;
    int BlueDelta = 0;
    int HuePosition = 180;
    int HueMaximum = 360;
    int Brightness = 0;
    int Saturation = 256;
    int ContrastStep = 3;
};
