#include "imaging/TurboJpeg.h"

#include <algorithm>

#include <turbojpeg.h>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// One TurboJPEG transform handle, destroyed with the scope.
class THandle {
public:
    THandle() : FHandle(tjInitTransform()) {}
    ~THandle()
    {
        if (FHandle)
            tjDestroy(FHandle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    tjhandle Get() const { return FHandle; }
    QString Error() const { return QString::fromLocal8Bit(tjGetErrorStr2(FHandle)); }

private:
    tjhandle FHandle;
};

int operationOf(TJpegTurn turn)
{
    switch (turn) {
    case TJpegTurn::FlipH:
        return TJXOP_HFLIP;
    case TJpegTurn::FlipV:
        return TJXOP_VFLIP;
    case TJpegTurn::Transpose:
        return TJXOP_TRANSPOSE;
    case TJpegTurn::Transverse:
        return TJXOP_TRANSVERSE;
    case TJpegTurn::Rotate90:
        return TJXOP_ROT90;
    case TJpegTurn::Rotate180:
        return TJXOP_ROT180;
    case TJpegTurn::Rotate270:
        return TJXOP_ROT270;
    case TJpegTurn::None:
        break;
    }
    return TJXOP_NONE;
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Whether the frame header before the first scan is a progressive one
// (SOF2, SOF6, SOF10, SOF14).
bool isProgressive(const QByteArray& jpeg)
{
    const unsigned char* p = bytesOf(jpeg);
    const qsizetype size = jpeg.size();
    qsizetype pos = 2;
    while (pos + 3 < size && p[pos] == 0xFF) {
        const unsigned char marker = p[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false;
        if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        pos += 2 + ((qsizetype(p[pos + 2]) << 8) | p[pos + 3]);
    }
    return false;
}

} // namespace

bool ReadJpegBlockGrid(const QByteArray& jpeg, TJpegBlockGrid& grid, QString* error)
{
    const THandle handle;
    if (!handle.Get()) {
        setError(error, QStringLiteral("the JPEG library cannot start"));
        return false;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle.Get(), bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colourspace) != 0) {
        setError(error, handle.Error());
        return false;
    }
    if (subsampling < 0 || subsampling >= TJ_NUMSAMP) {
        setError(error, QStringLiteral("unknown chroma subsampling"));
        return false;
    }
    grid.Width = width;
    grid.Height = height;
    grid.McuWidth = tjMCUWidth[subsampling];
    grid.McuHeight = tjMCUHeight[subsampling];
    return true;
}

bool TurnJpegData(const QByteArray& jpeg, TJpegTurn turn, bool trim, QByteArray& out, QString* error)
{
    const THandle handle;
    if (!handle.Get()) {
        setError(error, QStringLiteral("the JPEG library cannot start"));
        return false;
    }
    tjtransform transform{};
    transform.op = operationOf(turn);
    transform.options = trim ? TJXOPT_TRIM : TJXOPT_PERFECT;
    // Without it a progressive file would come out baseline.
    if (isProgressive(jpeg))
        transform.options |= TJXOPT_PROGRESSIVE;
    // The result is written straight into the returned array, so that no
    // copy of megabytes is made. Its Huffman tables may be plainer than the
    // input's, so the result can be a good deal larger: the room is half as
    // large again (pages never written cost no memory). Only a result that
    // does not fit goes through a buffer the library grows.
    const qsizetype room = jpeg.size() + jpeg.size() / 2 + 65536;
    if (room <= 0x7FFFFFFF) {
        out.resize(room);
        unsigned char* direct = reinterpret_cast<unsigned char*>(out.data());
        unsigned long directSize = static_cast<unsigned long>(room);
        if (tjTransform(handle.Get(), bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()), 1, &direct, &directSize,
                        &transform, TJFLAG_NOREALLOC) == 0
            && directSize > 0) {
            out.resize(static_cast<qsizetype>(directSize));
            return true;
        }
    }
    out.clear();
    unsigned char* result = nullptr;
    unsigned long resultSize = 0;
    const int status = tjTransform(handle.Get(), bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()), 1, &result,
                                   &resultSize, &transform, 0);
    // A warning (damaged data that could be read past) still leaves a whole
    // result; it is refused, as a lossless turn must not lose anything.
    const bool ok = status == 0 && result && resultSize > 0;
    if (ok)
        out = QByteArray(reinterpret_cast<const char*>(result), static_cast<qsizetype>(resultSize));
    else
        setError(error, handle.Error());
    tjFree(result);
    return ok;
}
