// Feeds arbitrary bytes to the LibRaw wrapper the way the imaging layer
// uses it: recognition, headers, the preview and both decodes, from memory
// and through the wrapper's own file input; and to the metadata reading of
// the information panel.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "effects/Bitmap.h"
#include "imaging/GdipTypes.h"
#include "imaging/PictureMetadata.h"
#include "imaging/RawCodec.h"

namespace {

// One file per fuzzing process, rewritten for each input.
const QString& scratchFile()
{
    static const QString path = QStringLiteral("/dev/shm/mirel-raw-fuzz-%1.raw").arg(::getpid());
    return path;
}

void exercise(const TRawSource& source)
{
    TRawInfo info;
    if (!ReadRawInfo(source, info))
        return;
    TRawPreview preview;
    ReadRawPreview(source, std::uint64_t(1) << 22, preview);
    // Decoding giant declared sizes finds nothing new and takes seconds.
    if (static_cast<std::uint64_t>(info.Width) * static_cast<std::uint64_t>(info.Height) > (1u << 20))
        return;
    TBitmap half, full;
    DecodeRaw(source, true, std::uint64_t(1) << 20, half);
    DecodeRaw(source, false, std::uint64_t(1) << 20, full);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)IsRawFile(data, size);
    TRawSource memory;
    memory.Data = data;
    memory.Size = size;
    exercise(memory);

    QFile file(scratchFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        file.close();
        TRawSource onDisk = memory;
        onDisk.Size = std::min<std::size_t>(size, 64);
        onDisk.FileName = scratchFile();
        exercise(onDisk);
    }

    const std::vector<TMetadataItem> items = ReadMetadataItems(reinterpret_cast<const char*>(data), size);
    (void)GroupMetadata(items);
    return 0;
}
