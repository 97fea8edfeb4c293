/*
 * Plays the records of a Windows metafile, in file order, as calls on a TMetafileCanvas. The loop
 * at the end cuts the data into records, and its switch reads each record's parameters at fixed
 * byte offsets and passes them on; the canvas holds the drawing state and the objects. Objects
 * that records create go through TObjectTable, which works out the index that later records use to
 * name them, so the order of creating and deleting must be kept exactly. The helpers turn packed
 * 16-bit data into Qt shapes and text. A running count of work bounds how long a file can keep the
 * loop busy.
 */
#include <algorithm>
#include <set>
#include <vector>

#include <QRegion>

#include "metafile/MetafileCanvas.h"
#include "metafile/MetafileRecords.h"

namespace {

using TObject = TMetafileCanvas::TObject;

// The WMF's object table: each new object takes the lowest free index.
class TObjectTable {
public:
    explicit TObjectTable(TMetafileCanvas& canvas) : FCanvas(canvas) {}
    // Files never state the index of a new object; it follows from what was created and deleted
    // before. After creating 0, 1 and 2 and deleting 1 and then 0, the next objects get 0, 1 and
    // 3.
    void Add(TObject object)
    {
        std::uint32_t index = FCount;
        // Freed indexes are all below FCount, so the smallest of them is the lowest free one.
        if (!FFree.empty()) {
            index = *FFree.begin();
            FFree.erase(FFree.begin());
        } else if (FCount < 65535) {
            ++FCount;
        } else {
            // With all 65535 indexes (0 to 65534) in use the object is dropped and nothing
            // changes.
            return;
        }
        FCanvas.SetObject(index, std::move(object));
    }
    void Delete(std::uint32_t index)
    {
        // An index never handed out must not enter the free set, or Add would give it out there
        // and again when FCount reached it.
        if (index < FCount)
            FFree.insert(index);
        FCanvas.DeleteObject(index);
    }

private:
    TMetafileCanvas& FCanvas;
    // Indexes handed out so far, counted from 0; deleting does not lower it.
    std::uint32_t FCount = 0;
    // Ordered, so begin() is the lowest, and without duplicates, so deleting an index twice frees
    // it once.
    std::set<std::uint32_t> FFree;
};

// Rectangles are stored bottom, right, top, left.
QRectF reversedRect(const TRecord& r, std::size_t o)
{
    // The words 50, 80, 20, 10 give the corners (10, 20) and (80, 50). The corners are not sorted,
    // so a mirrored rectangle keeps its negative width or height.
    return QRectF(QPointF(r.I16(o + 6), r.I16(o + 4)), QPointF(r.I16(o + 2), r.I16(o)));
}

// Reads count points, x before y, from offset o. When they do not all fit in the record the result
// is empty, not a shortened list; PolyPolygon below relies on this to notice it.
QPolygonF points16(const TRecord& r, std::size_t o, std::size_t count, std::uint64_t& work)
{
    QPolygonF out;
    // The Has test comes first so that Size - o cannot wrap, and dividing avoids the overflow that
    // count * 4 could have.
    if (!r.Has(o, 0) || count > (r.Size - o) / 4)
        return out;
    // Counted only once the points are known to fit, so a false count neither uses up the work
    // limit nor reserves memory.
    work += count;
    out.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        out.append(QPointF(r.I16(o + 4 * i), r.I16(o + 4 * i + 2)));
    return out;
}

// Bytes are taken as Latin-1 whatever the font's character set. The text ends at the first NUL, or
// after count bytes; it is empty when they do not fit in the record.
QString ansiText(const TRecord& r, std::size_t o, std::size_t count)
{
    if (!r.Has(o, count))
        return QString();
    QByteArray bytes(reinterpret_cast<const char*>(r.Data + o), static_cast<qsizetype>(count));
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul >= 0 ? bytes.left(nul) : bytes);
}

// A WMF region object: its scans when they read, else its bounding box.
QPainterPath regionObject(const TRecord& r)
{
    QPainterPath area;
    const QRectF box(QPointF(r.I16(20), r.I16(22)), QPointF(r.I16(24), r.I16(26)));
    const int scans = r.I16(16);
    std::vector<QRect> rects;
    std::size_t o = 28;
    // One scan that does not read discards them all, so the area is either complete or the
    // bounding box, never a part.
    bool good = scans > 0;
    for (int s = 0; good && s < scans; ++s) {
        // The count is of x coordinates, two for each run, hence it must be even. A scan takes 8
        // bytes beside them: the count, top, bottom and a closing word that is skipped. With 4
        // coordinates it holds two runs and is 16 bytes long.
        const std::size_t count = r.U16(o);
        if (count % 2 != 0 || !r.Has(o, 8 + count * 2)) {
            good = false;
            break;
        }
        const int top = r.I16(o + 2), bottom = r.I16(o + 4);
        for (std::size_t i = 0; i < count / 2; ++i) {
            const int left = r.I16(o + 6 + 4 * i), right = r.I16(o + 8 + 4 * i);
            // QRect's corner points are inclusive while the stored right and bottom are not: left
            // 10 and right 14 make the pixels 10 to 13. Empty runs are left out.
            if (right > left && bottom > top)
                rects.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
        }
        o += 8 + count * 2;
    }
    // Scans that read well but hold only empty runs also fall back to the box.
    if (good && !rects.empty()) {
        QRegion region;
        region.setRects(rects.data(), static_cast<int>(rects.size()));
        area.addRegion(region);
    } else if (box.isValid()) {
        area.addRect(box);
    }
    return area;
}

} // namespace

// offset must point at the first record, past any file headers. Playing ends at the EOF record, at
// a record size that cannot be right, at the end of the data or when a limit is reached; what was
// drawn by then stays, and the caller is not told which it was.
void PlayWmfRecords(const std::uint8_t* data, std::size_t size, std::size_t offset, TMetafileCanvas& canvas)
{
    TObjectTable objects(canvas);
    // No palette selected yet: a value above any index the table hands out.
    std::uint32_t palette = 0xFFFFFFFFu;
    std::uint64_t work = 0;
    // The limits are tested between records only, so a record once begun is played to its end.
    while (offset < size && size - offset >= 6 && work < MaxMetafileWork && !canvas.Spent()) {
        const TRecord head{data + offset, size - offset};
        // Sizes are stored in 16-bit words. Doubling in 64 bits keeps a size of 0x80000000 words
        // from wrapping to 0.
        const std::uint64_t bytes = std::uint64_t(head.U32(0)) * 2;
        const std::uint16_t function = head.U16(4);
        // A record smaller than its own 6-byte header, or reaching past the data, leaves no way to
        // find the next one.
        if (bytes < 6 || bytes > size - offset)
            break;
        // Offsets below count from the start of the record, so parameters begin at 6. They are
        // mostly stored last first, which puts y before x and height before width.
        const TRecord r{data + offset, static_cast<std::size_t>(bytes)};
        offset += static_cast<std::size_t>(bytes);
        ++work;
        switch (function) {
        case 0x0000: return; // EOF
        case 0x0201: canvas.SetBkColor(r.U32(6)); break;
        case 0x0102: canvas.SetBkMode(r.U16(6)); break;
        case 0x0103: canvas.SetMapMode(r.U16(6)); break;
        case 0x0104: canvas.SetRop2(r.U16(6)); break;
        case 0x0106: canvas.SetPolyFillMode(r.U16(6)); break;
        case 0x0108: canvas.SetTextCharacterExtra(r.I16(6)); break;
        case 0x0209: canvas.SetTextColor(r.U32(6)); break;
        case 0x012E: canvas.SetTextAlign(r.U16(6)); break;
        case 0x020B: canvas.SetWindowOrg(r.I16(8), r.I16(6)); break;
        case 0x020C: canvas.SetWindowExt(r.I16(8), r.I16(6)); break;
        case 0x020F: canvas.OffsetWindowOrg(r.I16(8), r.I16(6)); break;
        case 0x0410: canvas.ScaleWindowExt(r.I16(12), r.I16(10), r.I16(8), r.I16(6)); break;
        case 0x0213: canvas.LineTo(r.I16(8), r.I16(6)); break;
        case 0x0214: canvas.MoveTo(r.I16(8), r.I16(6)); break;
        case 0x0415: canvas.ExcludeClipRect(reversedRect(r, 6)); break;
        case 0x0416: canvas.IntersectClipRect(reversedRect(r, 6)); break;
        case 0x0220: canvas.OffsetClip(r.I16(8), r.I16(6)); break;
        case 0x0817:
        case 0x081A:
        case 0x0830: {
            const QPointF end(r.I16(8), r.I16(6)), start(r.I16(12), r.I16(10));
            canvas.Arc(reversedRect(r, 14), start, end, function == 0x0817 ? 0 : function == 0x0830 ? 1 : 2);
            break;
        }
        case 0x0418: canvas.Ellipse(reversedRect(r, 6)); break;
        case 0x041B: canvas.Rectangle(reversedRect(r, 6)); break;
        case 0x061C: canvas.RoundRect(reversedRect(r, 10), r.I16(8), r.I16(6)); break;
        case 0x061D: canvas.PatBlt(QRectF(r.I16(16), r.I16(14), r.I16(12), r.I16(10)), r.U32(6)); break;
        case 0x001E: canvas.SaveDC(); break;
        case 0x0127: canvas.RestoreDC(r.I16(6)); break;
        case 0x041F: canvas.SetPixel(r.I16(12), r.I16(10), r.U32(6)); break;
        case 0x0521: { // TEXTOUT
            const int count = std::max<int>(0, r.I16(6));
            // Text is charged 64 units a character, by the count the record claims, before it is
            // known to fit.
            work += static_cast<std::uint64_t>(count) * 64;
            // The string is padded to an even length and the position follows it: with 5
            // characters it takes bytes 8 to 13, y is at 14 and x at 16.
            const std::size_t after = 8 + ((static_cast<std::size_t>(count) + 1) & ~std::size_t(1));
            canvas.TextOut(QPointF(r.I16(after + 2), r.I16(after)), ansiText(r, 8, static_cast<std::size_t>(count)), {},
                           0, QRectF());
            break;
        }
        case 0x0A32: { // EXTTEXTOUT
            const QPointF reference(r.I16(8), r.I16(6));
            const int count = std::max<int>(0, r.I16(10));
            work += static_cast<std::uint64_t>(count) * 64;
            const int options = r.U16(12);
            std::size_t at = 14;
            QRectF rect;
            // The rectangle is present only when one of these option bits is set, and moves the
            // text from 14 to 22. Unlike most, it is stored left, top, right, bottom.
            if (options & 6) {
                rect = QRectF(QPointF(r.I16(14), r.I16(16)), QPointF(r.I16(18), r.I16(20)));
                at += 8;
            }
            const QString text = ansiText(r, at, static_cast<std::size_t>(count));
            at += (static_cast<std::size_t>(count) + 1) & ~std::size_t(1);
            std::vector<double> dx;
            // The character advances are optional; dx stays empty unless there is one for every
            // character. With a rectangle and 3 characters they start at 22 + 4 = 26 and need 6
            // bytes.
            if (r.Has(at, static_cast<std::size_t>(count) * 2) && count > 0) {
                for (int i = 0; i < count; ++i)
                    dx.push_back(r.I16(at + 2 * static_cast<std::size_t>(i)));
            }
            canvas.TextOut(reference, text, dx, options, rect);
            break;
        }
        case 0x0324: canvas.Polygon(points16(r, 8, std::max<int>(0, r.I16(6)), work)); break;
        case 0x0325: canvas.Polyline(points16(r, 8, std::max<int>(0, r.I16(6)), work)); break;
        case 0x0538: { // POLYPOLYGON
            const std::size_t polys = r.U16(6);
            if (!r.Has(8, polys * 2))
                break;
            std::vector<QPolygonF> polygons;
            // All the point counts come first, then all the points: for polygons of 4 and 3
            // points, the points start at 12 and 28.
            std::size_t at = 8 + polys * 2;
            for (std::size_t i = 0; i < polys; ++i) {
                const std::size_t n = r.U16(8 + 2 * i);
                QPolygonF polygon = points16(r, at, n, work);
                // A polygon that does not fit ends the list, as the place of the next is unknown;
                // those before it are still drawn.
                if (static_cast<std::size_t>(polygon.size()) != n)
                    break;
                polygons.push_back(std::move(polygon));
                at += n * 4;
            }
            canvas.PolyPolygon(polygons);
            break;
        }
        case 0x012D: { // SELECTOBJECT: a region becomes the clip
            const std::uint32_t index = r.U16(6);
            const TObject* object = canvas.Object(index);
            if (object && object->Kind == TObject::Region)
                canvas.SelectClip(object->Area, 5, true);
            else
                canvas.SelectObject(index);
            break;
        }
        case 0x012C: { // SELECTCLIPREGION
            const TObject* object = canvas.Object(r.U16(6));
            canvas.SelectClip(object && object->Kind == TObject::Region ? object->Area : QPainterPath(), 5, true);
            break;
        }
        case 0x0234:
            // Remembered because SETPALENTRIES names no palette and means the one selected last.
            palette = r.U16(6);
            canvas.SelectObject(palette);
            break;
        case 0x01F0: objects.Delete(r.U16(6)); break;
        case 0x0228:
        case 0x0429:
        case 0x012A:
        case 0x012B: {
            const TObject* region = canvas.Object(r.U16(6));
            if (!region || region->Kind != TObject::Region)
                break;
            // A copy, cheap as Qt shares the data, so the shape does not depend on the object
            // staying in the canvas while it is drawn.
            const QPainterPath area = region->Area;
            if (function == 0x0228)
                canvas.FillRegion(area, r.U16(8));
            else if (function == 0x0429)
                canvas.FrameRegion(area, r.U16(8), r.I16(12), r.I16(10));
            else if (function == 0x012A)
                canvas.InvertRegion(area);
            else
                canvas.PaintRegion(area);
            break;
        }
        case 0x0940: { // DIBBITBLT
            // Without a bitmap the record is exactly 24 bytes, and an extra word before the
            // destination moves it from 14 to 16.
            const bool noBitmap = bytes == 24;
            const std::size_t o = noBitmap ? 16 : 14;
            const QRectF dest(r.I16(o + 6), r.I16(o + 4), r.I16(o + 2), r.I16(o));
            if (noBitmap) {
                canvas.PatBlt(dest, r.U32(6));
                break;
            }
            const QImage image = PackedDibToImage(r, 22, r.Size - 22);
            canvas.DrawBitmap(dest, image, QRectF(r.I16(12), r.I16(10), dest.width(), dest.height()), r.U32(6));
            // Images are charged a unit for 16 pixels, by their full size even when a part is
            // drawn: 1600 by 1000 pixels add 100000.
            work += static_cast<std::uint64_t>(image.width()) * image.height() / 16;
            break;
        }
        case 0x0B41: { // DIBSTRETCHBLT
            // The same two forms as DIBBITBLT, 4 bytes longer because the source has its own width
            // and height and may be scaled.
            const bool noBitmap = bytes == 28;
            const std::size_t o = noBitmap ? 20 : 18;
            const QRectF dest(r.I16(o + 6), r.I16(o + 4), r.I16(o + 2), r.I16(o));
            if (noBitmap) {
                canvas.PatBlt(dest, r.U32(6));
                break;
            }
            const QImage image = PackedDibToImage(r, 26, r.Size - 26);
            canvas.DrawBitmap(dest, image, QRectF(r.I16(16), r.I16(14), r.I16(12), r.I16(10)), r.U32(6));
            work += static_cast<std::uint64_t>(image.width()) * image.height() / 16;
            break;
        }
        case 0x0F43: { // STRETCHDIB
            const QImage image = PackedDibToImage(r, 28, r.Size - 28);
            const double sw = r.I16(14), sh = r.I16(12), sx = r.I16(18);
            // In a bottom-up image 100 rows high, sy 10 and sh 30 become 100 - 10 - 30 = 60, the
            // same rows counted from the top.
            double sy = r.I16(16);
            // The source rectangle of a bottom-up DIB counts from its bottom.
            if (!image.isNull() && DibBottomUp(r, 28))
                sy = image.height() - sy - sh;
            canvas.DrawBitmap(QRectF(r.I16(26), r.I16(24), r.I16(22), r.I16(20)), image, QRectF(sx, sy, sw, sh), r.U32(6));
            work += static_cast<std::uint64_t>(image.width()) * image.height() / 16;
            break;
        }
        case 0x0D33: { // SETDIBTODEV
            const QImage image = PackedDibToImage(r, 24, r.Size - 24);
            const double w = r.I16(18), h = r.I16(16);
            double sy = r.I16(12);
            if (!image.isNull() && DibBottomUp(r, 24))
                sy = image.height() - sy - h;
            // Source and destination share w and h.
            canvas.DrawBitmap(QRectF(r.I16(22), r.I16(20), w, h), image, QRectF(r.I16(14), sy, w, h), 0x00CC0020);
            work += static_cast<std::uint64_t>(image.width()) * image.height() / 16;
            break;
        }
        case 0x02FA: { // CREATEPENINDIRECT
            TObject pen;
            pen.Kind = TObject::Pen;
            pen.PenStyle = r.U16(6);
            pen.PenWidth = r.I16(8);
            // The width is stored as a point, whose y at offset 10 is skipped.
            pen.PenColor = canvas.Color(r.U32(12));
            objects.Add(pen);
            break;
        }
        case 0x02FC: { // CREATEBRUSHINDIRECT
            TObject brush;
            brush.Kind = TObject::Brush;
            const int style = r.U16(6);
            // Other styles become 0. A 3 in particular must not get through, as it marks a brush
            // with a Pattern image, which only DIBCREATEPATTERNBRUSH supplies.
            brush.BrushStyle = style == 1 ? 1 : style == 2 ? 2 : 0;
            brush.BrushColor = canvas.Color(r.U32(8));
            brush.Hatch = r.U16(12);
            objects.Add(brush);
            break;
        }
        case 0x02FB: { // CREATEFONTINDIRECT
            TObject font;
            font.Kind = TObject::Font;
            font.FontHeight = r.I16(6);
            font.FontWidth = r.I16(8);
            font.Escapement = r.I16(10);
            font.Weight = r.I16(14);
            font.Italic = r.U8(16) != 0;
            font.Underline = r.U8(17) != 0;
            font.StrikeOut = r.U8(18) != 0;
            font.CharSet = r.U8(19);
            // The face name is at most 32 bytes and may be cut short by the end of the record.
            font.Face = ansiText(r, 24, std::min<std::size_t>(32, r.Size > 24 ? r.Size - 24 : 0));
            objects.Add(font);
            break;
        }
        case 0x00F7: { // CREATEPALETTE
            TObject object;
            object.Kind = TObject::Palette;
            // The stated count is cut to the entries present: a 30-byte record has room for (30 -
            // 10) / 4 = 5. The fourth byte of an entry is not used.
            const std::size_t count = std::min<std::size_t>(r.U16(8), r.Size > 10 ? (r.Size - 10) / 4 : 0);
            for (std::size_t i = 0; i < count; ++i)
                object.Colors.emplace_back(r.U8(10 + 4 * i), r.U8(11 + 4 * i), r.U8(12 + 4 * i));
            objects.Add(object);
            break;
        }
        case 0x0037: { // SETPALENTRIES
            std::vector<QColor> colors;
            const std::size_t count = std::min<std::size_t>(r.U16(8), r.Size > 10 ? (r.Size - 10) / 4 : 0);
            for (std::size_t i = 0; i < count; ++i)
                colors.emplace_back(r.U8(10 + 4 * i), r.U8(11 + 4 * i), r.U8(12 + 4 * i));
            canvas.SetPaletteEntries(palette, r.U16(6), colors);
            break;
        }
        case 0x0142: { // DIBCREATEPATTERNBRUSH
            TObject brush;
            brush.Kind = TObject::Brush;
            brush.BrushColor = Qt::black;
            brush.Pattern = PackedDibToImage(r, 10, r.Size > 10 ? r.Size - 10 : 0);
            // An unreadable pattern, or one over 256 pixels either way, leaves BrushStyle at its
            // default with black as the colour. The brush is added all the same, since leaving it
            // out would shift the indexes of later objects.
            if (!brush.Pattern.isNull() && brush.Pattern.width() <= 256 && brush.Pattern.height() <= 256)
                brush.BrushStyle = 3;
            objects.Add(brush);
            break;
        }
        case 0x01F9: { // CREATEPATTERNBRUSH of a device bitmap: a grey stands in
            // The bitmap is not read, but the brush must still take its index.
            TObject brush;
            brush.Kind = TObject::Brush;
            brush.BrushColor = Qt::gray;
            objects.Add(brush);
            break;
        }
        case 0x06FF: { // CREATEREGION
            TObject region;
            region.Kind = TObject::Region;
            region.Area = regionObject(r);
            objects.Add(region);
            break;
        }
        default:
            // Escapes, palette animation, device bitmaps, unknown kinds.
            break;
        }
    }
}
