// TMetafileCanvas: the device context that the WMF and EMF players draw
// through: mapping mode, window and viewport, world transform, pens,
// brushes, fonts, palettes, clipping, paths and the saved-state stack, on
// top of a QPainter over the picture's own bitmap. Every shape is built in
// logical units and mapped to the bitmap before it is painted, so a picture
// played into a small bitmap is drawn small, never rasterised large first.
// Owned by one player for one playback; any thread, no widgets. Text, paths
// and clipping are in MetafileCanvasText.cpp.
//
// One playback paints within a budget: every shape's cost is estimated
// before it is painted (RasterCost.h), and a shape that costs more than is
// left is not painted and ends the playback, keeping what has been drawn.
// A playback that runs longer than PlayMilliseconds ends too. So a hostile
// file ends soon whatever its shapes are.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QString>
#include <QTransform>

class TMetafileCanvas {
public:
    // What a GDI object handle stands for.
    struct TObject {
        enum TKind { None, Pen, Brush, Font, Palette, Region } Kind = None;
        // Pen
        int PenStyle = 0;
        double PenWidth = 0;
        QColor PenColor;
        // Brush
        int BrushStyle = 0; // 0 solid, 1 null, 2 hatched, 3 pattern
        int Hatch = 0;
        QColor BrushColor;
        QImage Pattern;
        // Font
        int FontHeight = 0;
        int FontWidth = 0;
        int Escapement = 0;
        int Weight = 400;
        bool Italic = false;
        bool Underline = false;
        bool StrikeOut = false;
        int CharSet = 0;
        QString Face;
        // Palette
        std::vector<QColor> Colors;
        // Region (in the units it was made in)
        QPainterPath Area;
    };

    // Paints onto target (Format_RGB32), whose whole area shows the frame:
    // device units frame.topLeft() .. frame.bottomRight() map onto it.
    TMetafileCanvas(QImage& target, const QRectF& frame);
    ~TMetafileCanvas();

    // For WMF: the window maps onto the whole target whatever the mapping
    // mode; the window starts as the given rectangle.
    void SetWindowToTarget(const QRectF& window);

    // Device context state.
    void SetMapMode(int mode);
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double x, double y);
    void SetViewportOrg(double x, double y);
    void SetViewportExt(double x, double y);
    void OffsetWindowOrg(double dx, double dy);
    void OffsetViewportOrg(double dx, double dy);
    void ScaleWindowExt(double xNum, double xDen, double yNum, double yDen);
    void ScaleViewportExt(double xNum, double xDen, double yNum, double yDen);
    // Millimetres and pixels of the reference device, for the fixed
    // mapping modes.
    void SetReferenceDevice(double pixelsX, double pixelsY, double millimetresX, double millimetresY);
    void SetWorldTransform(const QTransform& transform);
    // EMF's MWT_IDENTITY 1, MWT_LEFTMULTIPLY 2, MWT_RIGHTMULTIPLY 3.
    void ModifyWorldTransform(const QTransform& transform, int mode);
    void SetBkMode(int mode) { S.BkMode = mode; }
    void SetBkColor(std::uint32_t colorRef) { S.BkColor = Color(colorRef); }
    void SetTextColor(std::uint32_t colorRef) { S.TextColor = Color(colorRef); }
    void SetTextAlign(int align) { S.TextAlign = align; }
    void SetPolyFillMode(int mode) { S.PolyFillWinding = mode == 2; }
    void SetRop2(int rop) { S.Rop2 = rop; }
    void SetArcDirectionClockwise(bool clockwise) { S.ArcClockwise = clockwise; }
    void SetTextCharacterExtra(double extra) { S.CharExtra = extra; }
    void SaveDC();
    // relative < 0: that many levels back; > 0: an absolute level.
    void RestoreDC(int relative);

    // Objects by handle. Stock objects (WHITE_BRUSH ... DEFAULT_GUI_FONT) are
    // handles with the top bit set.
    void SetObject(std::uint32_t handle, TObject object);
    void DeleteObject(std::uint32_t handle);
    void SelectObject(std::uint32_t handle);
    const TObject* Object(std::uint32_t handle) const;
    // A COLORREF, palette indexes through the selected palette.
    QColor Color(std::uint32_t colorRef) const;
    void SetPaletteEntries(std::uint32_t handle, int start, const std::vector<QColor>& colors);

    // Current position.
    void MoveTo(double x, double y);
    QPointF CurrentPosition() const { return S.Position; }

    // Drawing in logical units.
    void LineTo(double x, double y);
    void Polyline(const QPolygonF& points, bool fromCurrent = false);
    void Polygon(const QPolygonF& points);
    void PolyPolygon(const std::vector<QPolygonF>& polygons);
    void PolyPolyline(const std::vector<QPolygonF>& polylines);
    // points: start, then 3 per curve; fromCurrent starts at the current position.
    void PolyBezier(const QPolygonF& points, bool fromCurrent);
    void Rectangle(const QRectF& rect);
    void RoundRect(const QRectF& rect, double cornerWidth, double cornerHeight);
    void Ellipse(const QRectF& rect);
    // kind 0 arc, 1 chord, 2 pie, 3 arc from the current position (ArcTo).
    void Arc(const QRectF& rect, const QPointF& start, const QPointF& end, int kind);
    void AngleArc(const QPointF& centre, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(double x, double y, std::uint32_t colorRef);
    // Fills with the selected brush (PATCOPY) or with the other raster
    // operations that need no source (PATINVERT, DSTINVERT, BLACKNESS,
    // WHITENESS); any other operation draws nothing.
    void PatBlt(const QRectF& rect, std::uint32_t rop);
    // Draws image's part source into dest (logical) with a raster operation;
    // rop 0 blends by the image's alpha.
    void DrawBitmap(const QRectF& dest, const QImage& image, const QRectF& source, std::uint32_t rop);
    void FillRegion(const QPainterPath& logicalArea, std::uint32_t brushHandle);
    void FrameRegion(const QPainterPath& logicalArea, std::uint32_t brushHandle, double w, double h);
    void PaintRegion(const QPainterPath& logicalArea);
    void InvertRegion(const QPainterPath& logicalArea);

    // Text at the reference point (logical), aligned as set; dx: advances in
    // logical units (empty: the font's own); opaque/clip: rectangle options.
    void TextOut(const QPointF& reference, const QString& text, const std::vector<double>& dx, int options,
                 const QRectF& rect);

    // Paths.
    void BeginPath();
    void EndPath() { S.InPath = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void FlattenPath();
    void WidenPath();
    // RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5.
    void SelectClipPath(int mode);

    // Clipping.
    void IntersectClipRect(const QRectF& logical);
    void ExcludeClipRect(const QRectF& logical);
    void OffsetClip(double dx, double dy);
    // area in logical units, or else in target pixels (see DeviceToTarget);
    // an empty path with RGN_COPY removes the clip. The clip is a region:
    // whole pixels, as a device context clips.
    void SelectClip(const QPainterPath& area, int mode, bool logicalUnits);

    QTransform LogicalToTarget() const;
    // Whether text can be drawn here: without a GUI application no font is
    // available, and the text records are then skipped.
    static bool CanDrawText();

    // The estimated cost (RasterCost.h) one playback may paint, about a
    // second of rasterising, and the time it may take.
    static constexpr double PaintBudget = double(1 << 30);
    static constexpr qint64 PlayMilliseconds = 3000;
    // True once the budget or the time is spent: the players stop.
    bool Spent();
    double PaintCost() const { return FPaintCost; }

    // From now on nothing is painted: the canvas only gathers the target
    // area that drawing covers (for a WMF that gives no size of its own).
    void StartMeasuring() { FMeasuring = true; }
    QRectF MeasuredBounds() const { return FMeasured; }
    QTransform DeviceToTarget() const { return FDeviceToTarget; }

private:
    struct TState {
        int MapMode = 1;
        QPointF WindowOrg, ViewportOrg;
        QSizeF WindowExt{1, 1}, ViewportExt{1, 1};
        QTransform World;
        TObject Pen, Brush, Font;
        std::uint32_t PaletteHandle = 0;
        int BkMode = 2;
        QColor BkColor = Qt::white;
        QColor TextColor = Qt::black;
        int TextAlign = 0;
        bool PolyFillWinding = false;
        int Rop2 = 13;
        bool ArcClockwise = false;
        double CharExtra = 0;
        QPointF Position;
        bool HasClip = false;
        QRegion Clip; // target pixels
        double ClipCost = 0; // of setting Clip before each shape
        bool InPath = false;
        QPainterPath Path; // target pixels
    };

    QTransform PageTransform() const;
    void Paint(QPainterPath logical, bool fill, bool stroke);
    void PaintTarget(const QPainterPath& target, bool fill, bool stroke);
    void FillTarget(const QPainterPath& target, const TObject& brush);
    // What FillTarget costs.
    double BrushCost(const QPainterPath& target, const TObject& brush) const;
    // Fills target with the brush of that handle (a stock one or an object).
    void FillTargetArea(const QPainterPath& target, std::uint32_t brushHandle);
    QPen TargetPen() const;
    double TargetScale() const;
    void ApplyClip();
    // Whether the budget pays for painting at cost, setting the clip
    // included; when not, the budget is spent and nothing more is painted.
    bool Afford(double cost);
    // Afford for turning target into a region (ShapeRegion.h).
    bool AffordRegion(const QPainterPath& target);
    // A rectangle of target pixels: its area inside the target.
    double VisibleArea(const QRectF& target) const;
    void SetRop(std::uint32_t rop);
    void AppendArc(QPainterPath& path, const QRectF& rect, const QPointF& start, const QPointF& end, bool moveFirst) const;

    QImage& FTarget;
    QPainter FPainter;
    QTransform FDeviceToTarget;
    bool FWindowToTarget = false;
    double FDevicePerMmX = 96 / 25.4;
    double FDevicePerMmY = 96 / 25.4;
    void Measure(const QRectF& target);

    bool FMeasuring = false;
    QRectF FMeasured;
    QElapsedTimer FClock;
    double FPaintCost = 0;
    bool FSpent = false;
    unsigned FClockChecks = 0;
    TState S;
    std::vector<TState> FSaved;
    std::map<std::uint32_t, TObject> FObjects;
};
