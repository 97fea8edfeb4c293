// Writing EXIF changes into a JPEG's EXIF block without moving anything that
// is already there. Maker notes hold offsets that many cameras count from
// places of their own; a block laid out anew breaks them for every reader,
// a block whose items are patched where they stand keeps them. Reads the
// TIFF structure of the first EXIF segment itself (byte order, IFD0 and the
// Exif IFD, entries with their type, count and value or offset). No state;
// any thread.
#pragma once

#include <QByteArray>

#include "imaging/ExifData.h"

// Result becomes Jpeg with every item of Changes written, each changed item
// being there once in its directory. A value that fits the item's slot is
// written over it (a shorter one takes the item's new count, the unused rest
// of the slot cleared): then only those bytes of the file change. A longer
// one is added at the end of the EXIF block and the item pointed at it, the
// old slot cleared; only the segment grows, nothing in it moves. The written
// items are read back before true is returned. False, with Result empty,
// when that cannot be done (no EXIF segment, an item missing, a damaged
// structure, a segment that would grow past its 64 KB): the block must then
// be laid out anew.
bool PatchExifInPlace(const QByteArray& jpeg, const TExifChanges& changes, QByteArray& result);
