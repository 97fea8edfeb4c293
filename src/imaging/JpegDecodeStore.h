// TJpegDecodeStore: JPEG decodes made ahead of time, waiting for the decode
// that asks for them. A worker decodes the picture a person is likely to
// look at next and puts the result here; when DecodeJpeg is then asked for
// exactly that decode (the same bytes, scale, mode, purpose and colour
// management), it takes the stored bitmap instead of decoding again. What
// is shown is therefore always what a fresh decode would have made.
//
// Owns at most Capacity decodes, with a copy of the bytes each was made
// from (compared in full on a lookup: a look-alike file never matches).
// Process-wide; every call is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "imaging/JpegCodec.h"

class TBitmap;

class TJpegDecodeStore {
public:
    static constexpr int Capacity = 2;

    // What a decode was made for: the call DecodeJpeg would be given.
    struct TKey {
        int Denom = 1;
        bool Fast = false;
        TJpegPurpose Purpose = TJpegPurpose::Display;
        bool ColourManaged = false;
    };

    // Keeps Bitmap as the decode of Bytes under Key; the oldest decode goes
    // when the store is full.
    static void Put(const QByteArray& bytes, const TKey& key, TBitmap bitmap);
    // Moves the stored decode of these bytes under Key into Out and forgets
    // it. False, Out untouched, when there is none.
    static bool Take(const std::uint8_t* data, std::size_t size, const TKey& key, TBitmap& out);
    // A decode of these bytes under Key is held.
    static bool Holds(const QByteArray& bytes, const TKey& key);
    // Forgets every decode (a new folder, memory running short).
    static void Clear();
    // Decodes held now, and taken by a decode since the program started.
    static int Count();
    static int Taken();
};
