/*
 * Plays the records of an enhanced metafile on a TMetafileCanvas. PlayEmfRecords walks from record
 * to record and, by record type, reads the fields at their fixed offsets and makes the matching
 * canvas call; the helpers above it turn byte ranges into Qt points, rectangles, text and drawing
 * objects. Selected objects, transforms and clipping live in the canvas, so the records must be
 * played in file order. The state kept here is the read offset and a work count, which the helpers
 * raise by reference and the loop tests between records to bound the cost of a file.
 */
#include <cmath>
#include <vector>

#include "metafile/MetafileCanvas.h"
#include "metafile/MetafileRecords.h"

namespace {

using TObject = TMetafileCanvas::TObject;

QRectF rectAt(const TRecord& r, std::size_t o)
{
    return QRectF(QPointF(r.I32(o), r.I32(o + 4)), QPointF(r.I32(o + 8), r.I32(o + 12)));
}

QPointF pointAt(const TRecord& r, std::size_t o)
{
    return QPointF(r.I32(o), r.I32(o + 4));
}

// count points at offset: 32-bit (POINTL) or 16-bit (POINTS).
QPolygonF points(const TRecord& r, std::size_t o, std::uint32_t count, bool small, std::uint64_t& work)
{
    // Bytes per point: two 16-bit or two 32-bit coordinates.
    const std::size_t each = small ? 4 : 8;
    QPolygonF out;
    // The offset is tested first, as Size - o is unsigned and would wrap for an offset past the
    // end. Dividing the space left, rather than multiplying the count, avoids overflow: a 60-byte
    // record with 32-bit points from 28 has room for (60 - 28) / 8 = 4, and a count of 5 gives an
    // empty polygon.
    if (!r.Has(o, 0) || count > (r.Size - o) / each)
        return out;
    work += count;
    out.reserve(static_cast<qsizetype>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t p = o + i * each;
        out.append(small ? QPointF(r.I16(p), r.I16(p + 2)) : QPointF(r.I32(p), r.I32(p + 4)));
    }
    return out;
}

// Reads several polygons from one record: the number of polygons at 24, the total of points at 28,
// one point count per polygon from 32, then all points in a row. With counts 3 and 4 the points
// start at 32 + 2 * 4 = 40; the first polygon takes points 0 to 2, the second 3 to 6.
std::vector<QPolygonF> polyPoly(const TRecord& r, bool small, std::uint64_t& work)
{
    std::vector<QPolygonF> out;
    const std::uint32_t polys = r.U32(24);
    const std::uint32_t total = r.U32(28);
    if (polys == 0 || polys > (r.Size - 32) / 4)
        return out;
    std::size_t at = 32 + std::size_t(polys) * 4;
    const QPolygonF all = points(r, at, total, small, work);
    // points() gives an empty list when the total does not fit the record, and then no polygon is
    // returned.
    if (all.size() != static_cast<qsizetype>(total))
        return out;
    qsizetype next = 0;
    for (std::uint32_t i = 0; i < polys; ++i) {
        const std::uint32_t n = r.U32(32 + i * 4);
        // A count larger than the points left ends the split; the polygons already cut out are
        // kept.
        if (n > static_cast<std::uint32_t>(all.size() - next))
            break;
        out.push_back(all.mid(next, static_cast<qsizetype>(n)));
        next += static_cast<qsizetype>(n);
    }
    return out;
}

QTransform xformAt(const TRecord& r, std::size_t o)
{
    // The record stores M11, M12, M21, M22, Dx, Dy, the same order as QTransform's constructor
    // with six arguments, and both apply the matrix to row vectors, so nothing is transposed.
    return QTransform(r.F32(o), r.F32(o + 4), r.F32(o + 8), r.F32(o + 12), r.F32(o + 16), r.F32(o + 20));
}

QString utf16At(const TRecord& r, std::size_t o, std::size_t count)
{
    // A text that does not fit the record gives an empty string, never a part of it. Count is in
    // 16-bit units, hence the division by 2.
    if (!r.Has(o, 0) || count > (r.Size - o) / 2)
        return QString();
    QString s;
    s.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        s.append(QChar(r.U16(o + 2 * i)));
    return s;
}

// Draws the text of both text records; they share a layout and differ in the width of the
// characters. The offsets of the string and of the advances count from the start of the record.
void extTextOut(const TRecord& r, bool wide, TMetafileCanvas& canvas, std::uint64_t& work)
{
    const QPointF reference = pointAt(r, 36);
    const std::uint32_t chars = r.U32(44);
    const std::uint32_t offString = r.U32(48);
    const int options = static_cast<int>(r.U32(52));
    const QRectF rect = rectAt(r, 56);
    const std::uint32_t offDx = r.U32(72);
    if (chars > 65536)
        return;
    // A glyph costs as much as many points.
    work += std::uint64_t(chars) * 64;
    QString text;
    if (wide) {
        text = utf16At(r, offString, chars);
    } else if (r.Has(offString, chars)) {
        text = QString::fromLatin1(reinterpret_cast<const char*>(r.Data + offString), static_cast<qsizetype>(chars));
    }
    // A string that reached past the record came back empty; it is dropped here. In the 8-bit case
    // Latin-1 gives one QChar per byte, so the lengths can be compared directly.
    if (static_cast<std::uint32_t>(text.size()) != chars)
        return;
    std::vector<double> dx;
    // ETO_PDY: pairs of x and y advances.
    const std::size_t stride = options & 0x2000 ? 8 : 4;
    // Missing or cut-off advances leave dx empty, and the text is still drawn. With pairs the
    // stride of 8 picks the x of each and passes over the y.
    if (offDx != 0 && r.Has(offDx, std::size_t(chars) * stride)) {
        dx.reserve(chars);
        for (std::uint32_t i = 0; i < chars; ++i)
            dx.push_back(r.I32(offDx + i * stride));
    }
    canvas.TextOut(reference, text, dx, options, rect);
}

// Reads a LOGFONTW at the offset. The field at o + 12, the orientation of the characters, is
// passed over.
TObject fontAt(const TRecord& r, std::size_t o)
{
    TObject font;
    font.Kind = TObject::Font;
    font.FontHeight = r.I32(o);
    font.FontWidth = r.I32(o + 4);
    font.Escapement = r.I32(o + 8);
    font.Weight = r.I32(o + 16);
    font.Italic = r.U8(o + 20) != 0;
    font.Underline = r.U8(o + 21) != 0;
    font.StrikeOut = r.U8(o + 22) != 0;
    font.CharSet = r.U8(o + 23);
    // The face name is a fixed field of 32 characters, so it is cut at the first null; without a
    // null all 32 count.
    QString face = utf16At(r, o + 28, 32);
    const qsizetype nul = face.indexOf(QChar(0));
    font.Face = nul >= 0 ? face.left(nul) : face;
    return font;
}

TObject brushFrom(std::uint32_t style, QColor color, std::uint32_t hatch)
{
    TObject brush;
    brush.Kind = TObject::Brush;
    // Null (1) and hatched (2) brushes keep their number, any other style becomes 0. Style 3, the
    // pattern brush, is set by the caller once it has a usable image.
    brush.BrushStyle = style == 1 ? 1 : style == 2 ? 2 : 0;
    brush.BrushColor = color;
    brush.Hatch = static_cast<int>(hatch);
    return brush;
}

// The source part of a blit's bitmap: y from the top of the picture.
QRectF sourceRect(double x, double y, double w, double h, const QImage& image, bool bottomUpOrigin)
{
    // In a bottom-up bitmap the source y counts from the last row. For an image 100 high, y = 10
    // and h = 30 become 100 - 10 - 30 = 60 from the top.
    if (bottomUpOrigin)
        y = image.height() - y - h;
    return QRectF(x, y, w, h);
}

} // namespace

void PlayEmfRecords(const std::uint8_t* data, std::size_t size, TMetafileCanvas& canvas)
{
    std::uint64_t work = 0;
    std::size_t offset = 0;
    // Eight bytes are the type and size every record starts with. The offset never passes size,
    // because a record larger than the rest ends the loop, so the subtraction cannot wrap.
    while (size - offset >= 8 && work < MaxMetafileWork && !canvas.Spent()) {
        TRecord r{data + offset, 0};
        // The type and size are read through a temporary view of just 8 bytes, as the record's
        // real length is not known until its size has been checked.
        const std::uint32_t type = TRecord{data + offset, 8}.U32(0);
        const std::uint32_t recordSize = TRecord{data + offset, 8}.U32(4);
        // A size below 8 could keep the loop on the same spot (0 would never advance). A bad size
        // leaves no way to find the next record, so playing ends and what has been drawn stays.
        if (recordSize < 8 || recordSize % 4 != 0 || recordSize > size - offset)
            break;
        r.Size = recordSize;
        offset += recordSize;
        // Counted for every record, so that a long run of records that draw nothing also uses up
        // the limit.
        ++work;
        switch (type) {
        case 1: { // HEADER
            // The device size in pixels (72, 76), followed by its size in millimetres (80, 84).
            canvas.SetReferenceDevice(r.I32(72), r.I32(76), r.I32(80), r.I32(84));
            break;
        }
        // The records with one point list share a layout: bounds from 8, count at 24, points from
        // 28. The final true marks the "to" kinds (5, 6, 88, 89), which continue from the current
        // position.
        case 2: canvas.PolyBezier(points(r, 28, r.U32(24), false, work), false); break;
        case 3: canvas.Polygon(points(r, 28, r.U32(24), false, work)); break;
        case 4: canvas.Polyline(points(r, 28, r.U32(24), false, work)); break;
        case 5: canvas.PolyBezier(points(r, 28, r.U32(24), false, work), true); break;
        case 6: canvas.Polyline(points(r, 28, r.U32(24), false, work), true); break;
        case 7: canvas.PolyPolyline(polyPoly(r, false, work)); break;
        case 8: canvas.PolyPolygon(polyPoly(r, false, work)); break;
        case 9: canvas.SetWindowExt(r.I32(8), r.I32(12)); break;
        case 10: canvas.SetWindowOrg(r.I32(8), r.I32(12)); break;
        case 11: canvas.SetViewportExt(r.I32(8), r.I32(12)); break;
        case 12: canvas.SetViewportOrg(r.I32(8), r.I32(12)); break;
        case 14: return; // EOF
        case 15: canvas.SetPixel(r.I32(8), r.I32(12), r.U32(16)); break;
        case 17: canvas.SetMapMode(r.I32(8)); break;
        case 18: canvas.SetBkMode(r.I32(8)); break;
        case 19: canvas.SetPolyFillMode(r.I32(8)); break;
        case 20: canvas.SetRop2(r.I32(8)); break;
        case 22: canvas.SetTextAlign(r.I32(8)); break;
        case 24: canvas.SetTextColor(r.U32(8)); break;
        case 25: canvas.SetBkColor(r.U32(8)); break;
        case 26: canvas.OffsetClip(r.I32(8), r.I32(12)); break;
        case 27: canvas.MoveTo(r.I32(8), r.I32(12)); break;
        case 29: canvas.ExcludeClipRect(rectAt(r, 8)); break;
        case 30: canvas.IntersectClipRect(rectAt(r, 8)); break;
        case 31: canvas.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); break;
        case 32: canvas.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); break;
        case 33: canvas.SaveDC(); break;
        case 34: canvas.RestoreDC(r.I32(8)); break;
        case 35: canvas.SetWorldTransform(xformAt(r, 8)); break;
        // The matrix takes the 24 bytes from 8 to 31, so the mode follows at 32.
        case 36: canvas.ModifyWorldTransform(xformAt(r, 8), static_cast<int>(r.U32(32))); break;
        case 37: canvas.SelectObject(r.U32(8)); break;
        case 38: { // CREATEPEN
            TObject pen;
            pen.Kind = TObject::Pen;
            pen.PenStyle = static_cast<int>(r.U32(12));
            // The width is stored as a point; only its x is used, and the color follows at 24.
            pen.PenWidth = r.I32(16);
            pen.PenColor = canvas.Color(r.U32(24));
            canvas.SetObject(r.U32(8), pen);
            break;
        }
        case 39: canvas.SetObject(r.U32(8), brushFrom(r.U32(12), canvas.Color(r.U32(16)), r.U32(20))); break;
        case 40: canvas.DeleteObject(r.U32(8)); break;
        case 41: canvas.AngleArc(pointAt(r, 8), r.U32(16), r.F32(20), r.F32(24)); break;
        case 42: canvas.Ellipse(rectAt(r, 8)); break;
        case 43: canvas.Rectangle(rectAt(r, 8)); break;
        case 44: canvas.RoundRect(rectAt(r, 8), r.I32(24), r.I32(28)); break;
        // The four arc records differ only in the last argument: 0 arc, 1 chord, 2 pie, 3 arc
        // drawn on from the current position. The box is at 8, the start and end points at 24 and
        // 32.
        case 45: canvas.Arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), 0); break;
        case 46: canvas.Arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), 1); break;
        case 47: canvas.Arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), 2); break;
        case 55: canvas.Arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), 3); break;
        // Selecting a palette goes through the same call as pens, brushes and fonts; palettes are
        // stored under handles of the same table.
        case 48: canvas.SelectObject(r.U32(8)); break;
        case 49: { // CREATEPALETTE
            TObject palette;
            palette.Kind = TObject::Palette;
            // The stored count is capped at the entries the record has room for: one of 48 bytes
            // holds at most (48 - 16) / 4 = 8. Each entry is red, green, blue and a flag byte that
            // is not read.
            const std::uint32_t count = std::min<std::uint32_t>(r.U16(14), static_cast<std::uint32_t>((r.Size - 16) / 4));
            for (std::uint32_t i = 0; i < count; ++i)
                palette.Colors.emplace_back(r.U8(16 + 4 * i), r.U8(17 + 4 * i), r.U8(18 + 4 * i));
            canvas.SetObject(r.U32(8), palette);
            break;
        }
        case 50: { // SETPALETTEENTRIES
            std::vector<QColor> colors;
            const std::uint32_t count = std::min<std::uint32_t>(r.U32(16), static_cast<std::uint32_t>((r.Size - 20) / 4));
            for (std::uint32_t i = 0; i < count; ++i)
                colors.emplace_back(r.U8(20 + 4 * i), r.U8(21 + 4 * i), r.U8(22 + 4 * i));
            // The start index is limited before the cast, so that a huge value such as 0xFFFFFFFF
            // arrives as 4096 and not as a negative int.
            canvas.SetPaletteEntries(r.U32(8), static_cast<int>(std::min<std::uint32_t>(r.U32(12), 4096)), colors);
            break;
        }
        case 54: canvas.LineTo(r.I32(8), r.I32(12)); break;
        // 2 is AD_CLOCKWISE; any other value means counterclockwise.
        case 57: canvas.SetArcDirectionClockwise(r.U32(8) == 2); break;
        case 59: canvas.BeginPath(); break;
        case 60: canvas.EndPath(); break;
        case 61: canvas.CloseFigure(); break;
        case 62: canvas.FillPath(); break;
        case 63: canvas.StrokeAndFillPath(); break;
        case 64: canvas.StrokePath(); break;
        case 65: canvas.FlattenPath(); break;
        case 66: canvas.WidenPath(); break;
        case 67: canvas.SelectClipPath(r.I32(8)); break;
        case 68: canvas.AbortPath(); break;
        // The region's byte count is at 24 in the records 71 to 74; its data begins after the
        // fixed fields, whose length differs with the brush handle and the frame size.
        case 71: canvas.FillRegion(RegionData(r, 32, r.U32(24)), r.U32(28)); break;
        case 72: canvas.FrameRegion(RegionData(r, 40, r.U32(24)), r.U32(28), r.I32(32), r.I32(36)); break;
        case 73: canvas.InvertRegion(RegionData(r, 28, r.U32(24))); break;
        case 74: canvas.PaintRegion(RegionData(r, 28, r.U32(24))); break;
        case 75: { // EXTSELECTCLIPRGN, the region in device units
            const QPainterPath area = RegionData(r, 16, r.U32(8));
            // Mapped here, while the regions of the records 71 to 74 are handed to the canvas as
            // they are.
            canvas.SelectClip(canvas.DeviceToTarget().map(area), r.I32(12), false);
            break;
        }
        case 76:   // BITBLT
        case 77:   // STRETCHBLT
        case 114: { // ALPHABLEND
            // The three blits share their layout up to the bitmap's offsets. At 40 an alpha blend
            // holds its blend settings where the others hold the raster operation, which is why
            // that field is not read as one.
            const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
            // An alpha blend draws by the source's alpha (raster operation 0).
            const std::uint32_t rop = type == 114 ? 0 : r.U32(40);
            // No bitmap header means a blit without a source, such as a plain fill: only the brush
            // and the destination take part.
            if (r.U32(88) == 0) {
                canvas.PatBlt(dest, rop);
                break;
            }
            const QImage image = DibToImage(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96));
            // BITBLT does not scale and stores no source size, so the destination's size serves
            // for both; the fields at 100 and 104 exist only in the other two.
            const double sw = type == 76 ? dest.width() : r.I32(100);
            const double sh = type == 76 ? dest.height() : r.I32(104);
            canvas.DrawBitmap(dest, image, sourceRect(r.I32(44), r.I32(48), sw, sh, image, false), rop);
            // Sixteen pixels count as one unit: an image of 1600 x 1000 adds 100000. The sum is
            // tested before the next record.
            work += static_cast<std::uint64_t>(image.width()) * image.height() / 16;
            break;
        }
        case 80: { // SETDIBITSTODEVICE
            const QImage image = DibToImage(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
            // This record has a single size, used for source and destination alike, and no raster
            // operation; 0x00CC0020 is SRCCOPY.
            const double w = r.I32(40), h = r.I32(44);
            canvas.DrawBitmap(QRectF(r.I32(24), r.I32(28), w, h), image,
                              sourceRect(r.I32(32), r.I32(36), w, h, image, DibBottomUp(r, r.U32(48))), 0x00CC0020);
            work += static_cast<std::uint64_t>(image.width()) * image.height() / 16;
            break;
        }
        case 81: { // STRETCHDIBITS
            const QImage image = DibToImage(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
            // The destination's size stands apart from its position, at the end of the fixed
            // fields (72, 76); 40 and 44 are the size of the source part.
            const QRectF dest(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
            canvas.DrawBitmap(dest, image,
                              sourceRect(r.I32(32), r.I32(36), r.I32(40), r.I32(44), image, DibBottomUp(r, r.U32(48))),
                              r.U32(68));
            work += static_cast<std::uint64_t>(image.width()) * image.height() / 16;
            break;
        }
        case 82: canvas.SetObject(r.U32(8), fontAt(r, 12)); break;
        case 83: extTextOut(r, false, canvas, work); break;
        case 84: extTextOut(r, true, canvas, work); break;
        // The records 85 to 91 repeat 2 to 8 with 16-bit coordinates; the offsets stay the same.
        case 85: canvas.PolyBezier(points(r, 28, r.U32(24), true, work), false); break;
        case 86: canvas.Polygon(points(r, 28, r.U32(24), true, work)); break;
        case 87: canvas.Polyline(points(r, 28, r.U32(24), true, work)); break;
        case 88: canvas.PolyBezier(points(r, 28, r.U32(24), true, work), true); break;
        case 89: canvas.Polyline(points(r, 28, r.U32(24), true, work), true); break;
        case 90: canvas.PolyPolyline(polyPoly(r, true, work)); break;
        case 91: canvas.PolyPolygon(polyPoly(r, true, work)); break;
        case 93:   // CREATEMONOBRUSH
        case 94: { // CREATEDIBPATTERNBRUSHPT
            // Starts as a black brush of style 0 and is stored under its handle in any case, so a
            // later select finds an object even when the pattern cannot be used.
            TObject brush = brushFrom(0, Qt::black, 0);
            brush.Pattern = DibToImage(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28));
            // Larger patterns are not painted: one of 300 x 10 leaves the brush at style 0.
            if (!brush.Pattern.isNull() && brush.Pattern.width() <= 256 && brush.Pattern.height() <= 256)
                brush.BrushStyle = 3;
            canvas.SetObject(r.U32(8), brush);
            break;
        }
        case 95: { // EXTCREATEPEN
            TObject pen;
            pen.Kind = TObject::Pen;
            // The pen's description starts at 28, after the handle and the offsets of an optional
            // bitmap, which is not read.
            pen.PenStyle = static_cast<int>(r.U32(28));
            pen.PenWidth = r.U32(32);
            // A pen of the null brush draws nothing.
            if (r.U32(36) == 1)
                pen.PenStyle = 5;
            pen.PenColor = canvas.Color(r.U32(40));
            // The bits 0xF0000 hold the pen's type; zero is a cosmetic pen, whose stored width is
            // replaced by 0. A null pen set to 5 just above has lost its type bits and gets width
            // 0 as well.
            if ((pen.PenStyle & 0xF0000) == 0)
                pen.PenWidth = 0;
            canvas.SetObject(r.U32(8), pen);
            break;
        }
        default:
            // Comments (EMF+ among them), colour management, unknown kinds.
            break;
        }
    }
}
