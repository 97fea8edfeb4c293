// mirel-tool effect NAME [ARGS...] IN OUT: runs one effect filter or
// adjustment on a picture file at full size and writes the result.
#include <cstdio>
#include <limits>
#include <new>

#include <QStringList>

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/Color.h"
#include "effects/EffectFilters.h"
#include "effects/EffectParams.h"
#include "effects/EffectTransforms.h"
#include "imaging/PictureFiles.h"
#include "imaging/ResampleBilinear.h"
#include "tool/ToolCommand.h"

namespace {

// What Parse hands to Run. A field that the chosen operation does not parse keeps its initial
// value.
struct TEffectRequest {
    TEffectParams Params;
    int Width = 0; // ResampleBilinear
    int Height = 0;
};

using TParse = bool (*)(const QStringList& args, TEffectRequest& request);
// Replaces Picture by the operation's result.
using TRun = void (*)(const TEffectRequest& request, TBitmap& picture);

// One row of the operation table. ArgNames is counted as well as shown: ArgCount derives the
// number of arguments from its spaces, so it needs one word for each argument Parse reads, with
// single spaces between them.
struct TEffectOperation {
    const char* Name;
    const char* ArgNames; // space-separated, as shown in the usage text
    TParse Parse;
    TRun Run;
};

// Leaves value untouched on failure, so a caller keeps its default. Text that is not a decimal
// number, or one outside the range of int, fails.
bool ParseInt(const QString& text, int& value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

// "#RRGGBB", or a decimal colour value in either signed or unsigned 32-bit
// spelling (system colour codes included).
bool ParseColor(const QString& text, TColor& color)
{
    bool ok = false;
    if (text.startsWith(QLatin1Char('#'))) {
        if (text.size() != 7)
            return false;
        uint rgb = 0;
        for (int i = 1; i < 7; ++i) {
            // toLatin1 gives 0 for a character outside Latin-1, which then fails the digit test
            // below.
            const char c = text.at(i).toLower().toLatin1();
            const int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
            if (digit < 0)
                return false;
            // Each digit shifts the earlier ones up by four bits, so "#FF8000" ends as 0xFF8000:
            // red 255, green 128, blue 0.
            rgb = rgb << 4 | static_cast<uint>(digit);
        }
        // A TColor keeps red in the low byte, the reverse of the #RRGGBB order, so the channels
        // are taken apart and packed again: #FF8000 becomes 0x000080FF, the same colour as decimal
        // 33023.
        color
            = RGB(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
        return true;
    }
    // Parsed in 64 bits so that both 32-bit spellings fit before the range check. After the casts
    // below, -1 and 4294967295 give the same bits, 0xFFFFFFFF.
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
        return false;
    color = static_cast<TColor>(static_cast<std::uint32_t>(value));
    return true;
}

// Parser for operations without arguments. RunEffect has already refused any surplus argument by
// its count, so there is nothing left to check.
bool NoArgs(const QStringList&, TEffectRequest&)
{
    return true;
}

// Filters run in place through their transforms.
template <TEffectTransform Transform> void RunTransform(const TEffectRequest& request, TBitmap& picture)
{
    // The transform is a template argument, so each effect gets a plain function of its own whose
    // address fits the Run pointer in the table.
    Transform(request.Params, picture);
}

// Source-to-destination adjustments write into a second bitmap of the
// source's size.
template <void (*Adjust)(const TEffectParams&, const TBitmap&, TBitmap&)>
void RunToDest(const TEffectRequest& request, TBitmap& picture)
{
    // The adjustment reads picture while it writes dest, so the two must be separate bitmaps; the
    // result replaces the source only once the adjustment has returned.
    TBitmap dest(picture.Width(), picture.Height());
    Adjust(request.Params, picture, dest);
    picture = std::move(dest);
}

// This and the next four functions pick their values out of the shared parameters, which gives the
// adjustments the one signature RunToDest accepts.
void AdjustRGB(const TEffectParams& p, const TBitmap& s, TBitmap& d)
{
    ChangeRGB(s, d, p.RedDelta, p.GreenDelta, p.BlueDelta);
}

void AdjustHue(const TEffectParams& p, const TBitmap& s, TBitmap& d)
{
    ChangeHue(s, d, p.HuePosition, p.HueMaximum);
}

void AdjustBrightness(const TEffectParams& p, const TBitmap& s, TBitmap& d)
{
    ChangeBrightness(s, d, p.Brightness);
}

// Reads the same Brightness field as AdjustBrightness; only the function called differs. One
// request runs one operation, so they cannot disturb each other.
void AdjustBrightness2(const TEffectParams& p, const TBitmap& s, TBitmap& d)
{
    ChangeBrightness2(s, d, p.Brightness);
}

void AdjustSaturation(const TEffectParams& p, const TBitmap& s, TBitmap& d)
{
    ChangeSaturation(s, d, p.Saturation);
}

void RunResample(const TEffectRequest& request, TBitmap& picture)
{
    // The destination's own size tells the resampler how far to scale. Parse has already held both
    // sides to 1..65535.
    TBitmap dest(request.Width, request.Height);
    ResampleBilinear(dest, picture);
    picture = std::move(dest);
}

// Adding an operation means adding a row here: RunEffect searches this table by name and Usage
// lists it in this order. The parsers index their list unchecked, relying on RunEffect to have
// matched its length to ArgNames first. The lambdas must stay free of captures, or they no longer
// convert to the Parse pointer.
const TEffectOperation kOperations[] = {
    {"GrayScale", "", NoArgs, RunTransform<GrayScaleTransform>},
    {"BlurSoft", "", NoArgs, RunTransform<BlurSoftTransform>},
    {"Sharpen", "", NoArgs, RunTransform<SharpenTransform>},
    {"ReverseColor", "", NoArgs, RunTransform<ReverseColorTransform>},
    {"Exposure", "", NoArgs, RunTransform<ExposureTransform>},
    {"Emboss", "", NoArgs, RunTransform<EmbossTransform>},
    {"Engrave", "", NoArgs, RunTransform<EngraveTransform>},
    {"Merge", "COLOR", [](const QStringList& a, TEffectRequest& r) { return ParseColor(a[0], r.Params.MergeColor); },
        RunTransform<MergeTransform>},
    {"Cover", "COLOR RATE",
        [](const QStringList& a, TEffectRequest& r) {
            return ParseColor(a[0], r.Params.CoverColor) && ParseInt(a[1], r.Params.CoverPercent);
        },
        RunTransform<CoverTransform>},
    {"Woodcut", "", NoArgs, RunTransform<WoodcutTransform>},
    {"Watercolor", "", NoArgs, RunTransform<WatercolorTransform>},
    {"CanvasOut", "RADIUS",
        [](const QStringList& a, TEffectRequest& r) {
            // The value is stored before its range is tested. That does no harm, because RunEffect
            // discards the request when a parser returns false.
            return ParseInt(a[0], r.Params.CanvasRadius) && r.Params.CanvasRadius >= 1;
        },
        RunTransform<CanvasOutTransform>},
    {"Lamplight", "X Y M N",
        [](const QStringList& a, TEffectRequest& r) {
            TEffectParams& p = r.Params;
            return ParseInt(a[0], p.LightX) && ParseInt(a[1], p.LightY) && ParseInt(a[2], p.LightM)
                && ParseInt(a[3], p.LightN);
        },
        RunTransform<LamplightTransform>},
    {"BrightDark", "DIVISOR",
        [](const QStringList& a, TEffectRequest& r) {
            // Zero is refused here, as a divisor of 0 has no result; negative values pass.
            return ParseInt(a[0], r.Params.BrightDarkDivisor) && r.Params.BrightDarkDivisor != 0;
        },
        RunTransform<BrightDarkTransform>},
    {"ChangeRGB", "DR DG DB",
        [](const QStringList& a, TEffectRequest& r) {
            TEffectParams& p = r.Params;
            return ParseInt(a[0], p.RedDelta) && ParseInt(a[1], p.GreenDelta) && ParseInt(a[2], p.BlueDelta);
        },
        RunToDest<AdjustRGB>},
    {"ChangeHue", "POSITION MAXIMUM",
        [](const QStringList& a, TEffectRequest& r) {
            return ParseInt(a[0], r.Params.HuePosition) && ParseInt(a[1], r.Params.HueMaximum);
        },
        RunToDest<AdjustHue>},
    {"ChangeBrightness", "D",
        [](const QStringList& a, TEffectRequest& r) { return ParseInt(a[0], r.Params.Brightness); },
        RunToDest<AdjustBrightness>},
    {"ChangeBrightness2", "D",
        [](const QStringList& a, TEffectRequest& r) { return ParseInt(a[0], r.Params.Brightness); },
        RunToDest<AdjustBrightness2>},
    {"ChangeSaturation", "S",
        [](const QStringList& a, TEffectRequest& r) { return ParseInt(a[0], r.Params.Saturation); },
        RunToDest<AdjustSaturation>},
    {"EnhanceContrast", "STEP",
        [](const QStringList& a, TEffectRequest& r) { return ParseInt(a[0], r.Params.ContrastStep); },
        RunTransform<EnhanceContrastTransform>},
    {"WeakenContrast", "STEP",
        [](const QStringList& a, TEffectRequest& r) { return ParseInt(a[0], r.Params.ContrastStep); },
        RunTransform<WeakenContrastTransform>},
    {"HorzMirror", "", NoArgs, RunTransform<HorzMirrorTransform>},
    {"VertMirror", "", NoArgs, RunTransform<VertMirrorTransform>},
    {"Levorotation90", "", NoArgs, RunTransform<Levorotation90Transform>},
    {"Dextrorotation90", "", NoArgs, RunTransform<Dextrorotation90Transform>},
    {"Rotate180", "", NoArgs, RunTransform<Rotate180Transform>},
    {"ResampleBilinear", "WIDTH HEIGHT",
        [](const QStringList& a, TEffectRequest& r) {
            // The limits are tested only after both numbers have parsed, so a word in place of a
            // number fails before any comparison.
            return ParseInt(a[0], r.Width) && ParseInt(a[1], r.Height) && r.Width >= 1 && r.Width <= 65535
                && r.Height >= 1 && r.Height <= 65535;
        },
        RunResample},
};

// Counts the separators and adds one: "X Y M N" has three spaces and so four arguments. The empty
// string needs its own case, since the same sum would give it one.
int ArgCount(const TEffectOperation& operation)
{
    const QString names = QString::fromLatin1(operation.ArgNames);
    return names.isEmpty() ? 0 : static_cast<int>(names.count(QLatin1Char(' '))) + 1;
}

int Usage()
{
    std::fprintf(stderr, "Usage: mirel-tool effect NAME [ARGS...] IN OUT\nOperations:\n");
    for (const TEffectOperation& operation : kOperations)
        std::fprintf(stderr, "  %s%s%s\n", operation.Name, *operation.ArgNames ? " " : "", operation.ArgNames);
    std::fprintf(stderr,
        "COLOR is #RRGGBB or a decimal colour value (0x00BBGGRR); RADIUS is at least 1, DIVISOR not 0,\n"
        "WIDTH and HEIGHT 1..65535. Other arguments are whole numbers.\n");
    return 2;
}

// Checks the name, the argument count and the argument values before any file is opened. Returns 2
// after printing the usage text, 1 when reading, writing or memory fails, and 0 on success.
int RunEffect(const QStringList& args)
{
    if (args.isEmpty())
        return Usage();
    const TEffectOperation* operation = nullptr;
    // The comparison is case-sensitive, and the loop runs to the end, so names in the table must
    // stay distinct: of two equal ones the later would win.
    for (const TEffectOperation& candidate : kOperations)
        if (args.first() == QLatin1String(candidate.Name))
            operation = &candidate;
    if (!operation)
        return Usage();
    const int count = ArgCount(*operation);
    // The three extra are the name, IN and OUT. "Cover" takes two arguments, so it needs five in
    // all, with IN at index 3 and OUT at index 4.
    if (args.size() != count + 3)
        return Usage();
    TEffectRequest request;
    // Cuts out the operation's own arguments, so that a[0] in a parser is the first one after the
    // name.
    if (!operation->Parse(args.mid(1, count), request))
        return Usage();
    const QString in = args.at(count + 1);
    const QString out = args.at(count + 2);
    // Covers loading and saving as well as the operation, since a large picture can exhaust memory
    // in any of them.
    try {
        TBitmap picture;
        if (!LoadWorkingBitmap(in, picture)) {
            std::fprintf(stderr, "mirel-tool effect: cannot read %s\n", qPrintable(in));
            return 1;
        }
        // OUT is written only after the operation has returned, so running out of memory here
        // leaves an existing OUT as it was.
        operation->Run(request, picture);
        if (!SaveWorkingBitmap(out, picture)) {
            std::fprintf(stderr, "mirel-tool effect: cannot write %s\n", qPrintable(out));
            return 1;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mirel-tool effect: out of memory\n");
        return 1;
    }
    return 0;
}

} // namespace

MIREL_TOOL_COMMAND(Effect, "effect", "effect NAME [ARGS...] IN OUT", RunEffect);
