// Constants and small value types of the imaging layer, with the numbers the
// GDI+ flat API gives them (pixel formats, property types, rotate/flip types,
// interpolation modes, status codes), so that ids read from files and texts
// derived from them keep their usual values. Plain data; any thread.
#pragma once

#include <cstdint>

#include <QByteArray>

enum TGdipStatus : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// Pixel formats: bits 0-7 index, 8-15 bits per pixel, 16+ flags.
enum TGdipPixelFormat : std::uint32_t {
    PixelFormatUndefined = 0,
    PixelFormat1bppIndexed = 0x30101,
    PixelFormat4bppIndexed = 0x30402,
    PixelFormat8bppIndexed = 0x30803,
    PixelFormat16bppGrayScale = 0x101004,
    PixelFormat16bppRGB555 = 0x21005,
    PixelFormat16bppRGB565 = 0x21006,
    PixelFormat16bppARGB1555 = 0x61007,
    PixelFormat24bppRGB = 0x21808,
    PixelFormat32bppRGB = 0x22009,
    PixelFormat32bppARGB = 0x26200A,
    PixelFormat32bppPARGB = 0xE200B,
    PixelFormat48bppRGB = 0x10300C,
    PixelFormat64bppARGB = 0x34400D,
    PixelFormat64bppPARGB = 0x1C400E,
    PixelFormat32bppCMYK = 0x200F,
};

// Property item value types (the TIFF field types).
enum TPropertyTagType : std::uint16_t {
    PropertyTagTypeByte = 1,
    PropertyTagTypeASCII = 2,
    PropertyTagTypeShort = 3,
    PropertyTagTypeLong = 4,
    PropertyTagTypeRational = 5,
    PropertyTagTypeUndefined = 7,
    PropertyTagTypeSLONG = 9,
    PropertyTagTypeSRational = 10,
};

// Property ids used across the program (EXIF tag numbers; 0x5xxx are ids
// for data that has no tag of its own in the file).
enum TPropertyTag : std::uint32_t {
    PropertyTagEquipMake = 0x010F,
    PropertyTagEquipModel = 0x0110,
    PropertyTagOrientation = 0x0112,
    PropertyTagXResolution = 0x011A,
    PropertyTagYResolution = 0x011B,
    PropertyTagResolutionUnit = 0x0128,
    PropertyTagExifExposureTime = 0x829A,
    PropertyTagExifFNumber = 0x829D,
    PropertyTagExifDTOrig = 0x9003,
    PropertyTagExifFocalLength = 0x920A,
    PropertyTagThumbnailData = 0x501B,
    PropertyTagFrameDelay = 0x5100,
    PropertyTagLoopCount = 0x5101,
};

// Rotation is clockwise and comes first; the flip follows.
enum TRotateFlipType : int {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
    RotateNoneFlipX = 4,
    Rotate90FlipX = 5,
    Rotate180FlipX = 6,
    Rotate270FlipX = 7,
};

enum TInterpolationMode : int {
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

// One property item: id, value type and the value's bytes (multi-byte
// numbers little-endian). Length is Value.size().
struct TPropertyItem {
    std::uint32_t Id = 0;
    std::uint16_t Type = 0;
    QByteArray Value;

    std::uint32_t Length() const { return static_cast<std::uint32_t>(Value.size()); }
};

// The bytes an item takes in the flat API's item layout besides its value;
// the property size of an item is this plus its value length.
constexpr std::uint32_t PropertyItemHeaderSize = 16;

// Decodes whose output would hold more pixels than this are refused.
constexpr std::uint64_t MaxDecodePixels = std::uint64_t(1) << 28;
// The same for the decode behind a thumbnail, which runs on worker threads,
// several at once: 33.5 million pixels (a 6700 x 5000 picture).
constexpr std::uint64_t MaxThumbnailDecodePixels = std::uint64_t(1) << 25;

// An ARGB colour as 0xAARRGGBB.
using TArgb = std::uint32_t;
