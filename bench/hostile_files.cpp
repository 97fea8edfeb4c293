// What `mirel-tool info` and `mirel-tool thumbs` cost on crafted files whose
// headers declare far more pixels than their bytes hold (tests/data/hostile),
// and on two valid 16384 x 16384 pictures of under a megabyte (PNG and
// deflate TIFF, made once in the temporary folder). Each iteration runs the
// tool as a child process; the counters give its peak resident memory
// (getrusage of the child) in megabytes. Bound: every run stays under 64 MB
// beyond the tool's own start-up size and ends in well under a second.
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#ifndef MIREL_TESTDATA_DIR
// Used when the build does not define the macro. The path is relative, so it resolves against the
// directory the benchmark is started from.
#define MIREL_TESTDATA_DIR "tests/data"
#endif

extern char** environ;

namespace {

// Finds the tool relative to the running benchmark binary, not the current directory, so the two
// must keep their places in the build tree.
QString toolPath()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminating NUL, so its return value has to be passed as the length.
    const QString exe = n > 0 ? QString::fromLocal8Bit(self, static_cast<int>(n)) : QString();
    return QFileInfo(exe).absolutePath() + QStringLiteral("/../src/tool/mirel-tool");
}

// Runs the tool and gives its peak resident size in kilobytes, -1 on failure.
long runTool(const std::vector<std::string>& args)
{
    // argv borrows its pointers from this string and from args, so both must stay alive and
    // unchanged until the spawn has returned.
    const std::string tool = toolPath().toStdString();
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams are discarded, so that printing does not count towards the measured
    // time.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    struct rusage usage { };
    // wait4 reports the usage of this one child. RUSAGE_CHILDREN would give the largest child
    // waited for so far, and one big file would hide the smaller ones after it. A wait interrupted
    // by a signal is repeated.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // Any normal exit counts, whatever its code, so a tool that rejects a crafted file is still
    // measured. Only a child ended by a signal gives -1 here.
    return WIFEXITED(status) ? usage.ru_maxrss : -1;
}

QByteArray pngChunk(const char* kind, const QByteArray& data)
{
    // The length field counts the data alone, while the CRC covers kind and data. An empty IEND is
    // therefore 12 bytes long with a length of 0.
    QByteArray body = QByteArray(kind, 4) + data;
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                                       static_cast<uInt>(body.size()))),
                          crc.data());
    return out + crc;
}

// rows x rowBytes zero bytes, each row after a zero filter byte when asked,
// deflated in one stream.
QByteArray deflatedZeros(int rows, int rowBytes, bool filterByte)
{
    // deflateInit reads the allocator fields, and null ones select zlib's defaults, hence the
    // zeroed struct.
    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray row(rowBytes + (filterByte ? 1 : 0), '\0');
    QByteArray out;
    std::vector<char> buffer(1 << 16);
    // One pass more than there are rows: the extra one supplies no input and finishes the stream.
    // The same row buffer is fed each time, so the 16384 x 49152 bytes (about 805 MB) of a large
    // picture never exist in memory at once.
    for (int y = 0; y <= rows; ++y) {
        const bool last = y == rows;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.data(), static_cast<int>(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

QByteArray validPng(int size)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(size), ihdr.data());
    qToBigEndian<quint32>(static_cast<quint32>(size), ihdr.data() + 4);
    // 8 bits per sample and colour type 2 (RGB) give the size * 3 bytes per row used below. The
    // last three header bytes stay 0: standard compression and filtering, no interlacing.
    ihdr[8] = 8;
    ihdr[9] = 2;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", deflatedZeros(size, size * 3, true)) + pngChunk("IEND", QByteArray());
}

QByteArray validTiff(int size)
{
    const QByteArray strip = deflatedZeros(size, size * 3, false);
    // Must equal the number of entry() calls below, since the offsets derive from it: the
    // directory takes 2 + 120 + 4 = 126 bytes, so bitsAt is 134 and stripAt 142.
    const int entries = 10;
    const int ifdSize = 2 + entries * 12 + 4;
    const quint32 bitsAt = 8 + ifdSize, stripAt = bitsAt + 8;
    // The explicit length keeps the NUL that belongs to the signature.
    QByteArray out("II*\0", 4);
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        // A single SHORT fills the first two of the four value bytes. The three SHORTs of tag 258
        // do not fit, so that entry holds their offset instead.
        if (type == 3 && count == 1) {
            u16(static_cast<quint16>(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    u32(8);
    u16(entries);
    // TIFF wants the entries in ascending order of tag.
    entry(256, 4, 1, static_cast<quint32>(size));
    entry(257, 4, 1, static_cast<quint32>(size));
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 8);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, stripAt);
    entry(277, 3, 1, 3);
    // As many rows per strip as the picture has, so one strip holds everything.
    entry(278, 4, 1, static_cast<quint32>(size));
    entry(279, 4, 1, static_cast<quint32>(strip.size()));
    entry(284, 3, 1, 1);
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    // Pads the three sample depths to the 8 bytes that stripAt allows for.
    u16(0);
    return out + strip;
}

// One folder per file, holding only it, for `thumbs`.
QString folderWith(const QString& name, const QByteArray& bytes)
{
    // Lives until the program exits, so the info and thumbs benchmarks share the folders. Once a
    // folder exists, the bytes passed in are ignored.
    static QTemporaryDir root;
    const QString folder = root.filePath(name + QStringLiteral(".d"));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    return folder;
}

QString folderFor(const QString& name)
{
    if (name.startsWith(QLatin1String("valid-16384"))) {
        // This file outlasts the run and is reused as it is, so a change to validPng or validTiff
        // shows only after it has been deleted.
        const QString temp = QDir::temp().filePath(QStringLiteral("mirel-bench-") + name);
        if (!QFileInfo(temp).isFile()) {
            QFile file(temp);
            if (file.open(QIODevice::WriteOnly))
                file.write(name.endsWith(QLatin1String(".png")) ? validPng(16384) : validTiff(16384));
        }
        QFile file(temp);
        file.open(QIODevice::ReadOnly);
        return folderWith(name, file.readAll());
    }
    QFile file(QStringLiteral(MIREL_TESTDATA_DIR "/hostile/") + name);
    file.open(QIODevice::ReadOnly);
    return folderWith(name, file.readAll());
}

// The benchmark argument is an index into this list; a new entry needs the DenseRange limits below
// raised as well.
const char* const Files[] = {
    "text-chunk-2gb.png", "truncated-32bit-16384.bmp", "declared-65500.jpg", "header-only-16384.tif",
    "screen-65535.gif",   "canvas-16384.webp",         "valid-16384.png",    "valid-16384.tif",
};

void BM_Tool(benchmark::State& state, bool info)
{
    const QString name = QLatin1String(Files[state.range(0)]);
    // Done before the timed loop, so that making and copying the file is not measured.
    const QString folder = folderFor(name);
    state.SetLabel(name.toStdString());
    static QTemporaryDir out;
    long peak = 0;
    for (auto _ : state) {
        const long kb = info ? runTool({"info", (folder + QLatin1Char('/') + name).toStdString()})
                             : runTool({"thumbs", "--jobs", "1", folder.toStdString(), out.path().toStdString()});
        if (kb < 0) {
            state.SkipWithError("mirel-tool failed");
            break;
        }
        // The largest of all iterations is reported, including the tool's own start-up size; 65536
        // kB shows as 64.
        peak = std::max(peak, kb);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}

void BM_ToolInfo(benchmark::State& state)
{
    BM_Tool(state, true);
}

void BM_ToolThumbs(benchmark::State& state)
{
    BM_Tool(state, false);
}

} // namespace

// Both ends of DenseRange are included, giving eight files. Real time is used because the work
// happens in a child, which this process's CPU time would miss.
BENCHMARK(BM_ToolInfo)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ToolThumbs)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
