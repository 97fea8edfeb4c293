// Metafiles written record by record for the tests: small ones whose drawing
// is certain, and the hostile ones (huge headers, shapes whose edges cross
// every row thousands of times) made at test time rather than kept as files.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>

// An EMF of width x height pixels at 96 dpi (device units are pixels),
// built record by record.
class TEmfWriter {
public:
    void Record(std::uint32_t type, const std::vector<std::uint32_t>& params);
    void RecordBytes(std::uint32_t type, const QByteArray& body);
    QByteArray Bytes(int width, int height) const;

    std::vector<std::uint32_t> Words;
    int Records = 0;
};

// A WMF of the given records (each: function, then its parameter words),
// with the placeable header when inch > 0 (box 0,0 .. right,bottom).
QByteArray WmfBytes(const std::vector<std::vector<std::uint16_t>>& records, int inch, int right, int bottom);

// A placeable WMF whose box is width x height pixels (at 96 units an
// inch), drawing a black rectangle over its left half.
QByteArray WmfOfBox(int width, int height);

// An EMF whose frame is right x bottom hundredths of a millimetre, drawing
// a black rectangle over its left half.
QByteArray EmfOfFrame(std::uint32_t right, std::uint32_t bottom);

// A WMF with a green brush and polygons polygons of points points each,
// spread at random (the same every time) over the whole 16-bit range, in a
// placeable box of that range at inch units per inch.
QByteArray RandomPolygonWmf(int polygons, int points, int inch);

// An EMF of side x side pixels whose first record draws a red rectangle over
// its left quarter, then fills a path of points random points (the same
// every time) as the clip with the given RGN_ mode, then draws a blue
// rectangle over all of it.
QByteArray RandomClipEmf(int side, int points, int mode);
