// Encoding of held pixels by MIME type for the imaging layer's encoders:
// BMP (24-bit, or 32-bit with transparency), JPEG (libjpeg-turbo, quality
// 90, baseline), GIF (our own writer: exact palette when the picture has at
// most 256 colours, else a 6x6x6 colour cube), TIFF and PNG (Qt image IO).
// Any thread.
#pragma once

#include <vector>

#include <QImage>
#include <QString>

class QIODevice;
class TBitmap;

bool EncodeImage(const QString& mimeType, const TBitmap& bitmap, QIODevice& out);
// image must be Format_ARGB32.
bool EncodeImage(const QString& mimeType, const QImage& image, QIODevice& out);

// A 24-bit bottom-up BMP of the bitmap.
QByteArray EncodeBmp24(const TBitmap& bitmap);
// A GIF of one picture; transparent pixels (alpha < 128) get a transparent index.
QByteArray EncodeGif(const QImage& image);
// An animated GIF of opaque pictures of one size, each frame with its own
// colour table; Delays[i] (hundredths of a second) goes into frame i's
// control block, and a frame whose delay is negative or missing gets no
// control block. Empty when the frames are empty or differ in size.
QByteArray EncodeGifAnimation(const std::vector<QImage>& frames, const std::vector<int>& delays);
