/*
 * Makes archives for tests by running bsdtar or inline Python scripts as child processes, and asks
 * bsdtar what an archive holds. The makers go through RunProgram and report success only when the
 * child exits with 0 and the archive exists as a file. MakePictureTree returns names relative to
 * its root, the form MakeArchive takes as members. No state is kept between calls except the files
 * on disk.
 */
#include "common/ArchiveFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "common/TestSupport.h"

int RunProgram(const QString& program, const QStringList& args, const QString& workDir, QByteArray* output)
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    // With a capture buffer, stderr stays separate so that messages cannot mix into the captured
    // bytes; without one, stderr goes straight to the test's own stderr.
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process.start(program, args);
    // Either wait running out gives -1 and leaves the output buffer untouched; the QProcess
    // destructor then kills a child that is still running.
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    // A crashed child has no meaningful exit code, so it also gives -1, although the output buffer
    // has already been filled by then.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int RunProgramWith(const QString& program, const QStringList& args, const QStringList& environment, int timeoutMs,
    QByteArray* output)
{
    QProcess process;
    // Starting from the test's own environment keeps variables such as PATH; an entry of the same
    // name replaces the inherited value.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
        // The split is at the first equals sign, so "A=b=c" sets A to "b=c". Each entry needs an
        // equals sign.
        const int eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForStarted(30000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // After the kill, this waits up to five seconds for the child to end, so that it is
        // normally gone before the caller touches its files.
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QStringList MakePictureTree(const QString& root)
{
    const QStringList pictures = {QStringLiteral("camera/Fujifilm_FinePix_E500.jpg"),
        QStringLiteral("camera/Olympus_C8080WZ.jpg"), QStringLiteral("camera/Sony_HDR-HC3.jpg")};
    const QStringList names = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("day1/c.jpg"),
        QStringLiteral("day1/deep/d.jpg"), QStringLiteral("day2/e.jpg")};
    // Five names share three pictures through i % 3, so day1/deep/d.jpg (i = 3) has the same bytes
    // as a.jpg, and day2/e.jpg the same as b.jpg.
    for (int i = 0; i < names.size(); ++i)
        WriteTestFile(root + QLatin1Char('/') + names[i], ReadTestFile(TestDataPath(pictures[i % pictures.size()])));
    WriteTestFile(root + QStringLiteral("/notes.txt"), "not a picture\n");
    return names + QStringList {QStringLiteral("notes.txt")};
}

bool MakeArchive(const QString& archive, const QString& root, const QStringList& members)
{
    // The -C option makes bsdtar look up the members below root, so they are stored under their
    // relative names and not with the root path.
    QStringList args = {QStringLiteral("-a"), QStringLiteral("-cf"), archive, QStringLiteral("-C"), root};
    return RunProgram(QStringLiteral("bsdtar"), args + members) == 0 && QFileInfo(archive).isFile();
}

QStringList BsdtarList(const QString& archive)
{
    QByteArray out;
    // A failed listing and an archive without entries both give an empty list.
    if (RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive}, QString(), &out) != 0)
        return {};
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList BsdtarLevel(const QString& archive, const QString& inner)
{
    // The slash at the end keeps "day1" from matching an entry such as "day10/x.jpg".
    const QString prefix = inner.isEmpty() ? QString() : inner + QLatin1Char('/');
    QStringList level;
    for (QString entry : BsdtarList(archive)) {
        if (entry.startsWith(QLatin1String("./")))
            entry = entry.mid(2);
        // The size test drops the folder's own entry, "day1/" for inner "day1", which would
        // otherwise become an empty name.
        if (!entry.startsWith(prefix) || entry.size() == prefix.size())
            continue;
        const QString rest = entry.mid(prefix.size());
        const int slash = rest.indexOf(QLatin1Char('/'));
        // Cuts after the first slash: for inner "day1", "day1/deep/d.jpg" leaves "deep/d.jpg" and
        // is listed as "deep/".
        level << (slash < 0 ? rest : rest.left(slash + 1));
    }
    // A folder turns up once for each entry below it, so the repeats must go.
    level.removeDuplicates();
    level.sort();
    return level;
}

QByteArray BsdtarMember(const QString& archive, const QString& member)
{
    QByteArray out;
    RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), archive, member}, QString(), &out);
    return out;
}

bool MakeHostileArchive(const QString& kind, const QString& archive, const QString& absolutePath)
{
    // A kind other than the named ones still gives a tar with just good.jpg. For "tar-link" the
    // link is written before the member that passes through it, and a character device named
    // device.jpg follows. For "tar-huge" the second header starts at 1024, after good.jpg's
    // 512-byte header and its data padded to 512. Its size field is overwritten with octal digits,
    // and the checksum is then recomputed with its own field set to spaces, as tar requires, so
    // that the header still reads as valid.
    static const char* const script = R"PY(
import io, sys, tarfile, zipfile
kind, archive, absolute = sys.argv[1], sys.argv[2], sys.argv[3]
good = b"\xff\xd8\xff\xd9"
evil = b"evil"
if kind == "zip-parent":
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("good.jpg", good)
        z.writestr(zipfile.ZipInfo("../evil.jpg"), evil)
        z.writestr(zipfile.ZipInfo("sub/../../evil.jpg"), evil)
else:
    def add(t, name, data):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
    with tarfile.open(archive, "w", format=tarfile.GNU_FORMAT) as t:
        add(t, "good.jpg", good)
        if kind == "tar-absolute":
            add(t, absolute, evil)
        elif kind == "tar-link":
            link = tarfile.TarInfo("link")
            link.type = tarfile.SYMTYPE
            link.linkname = absolute.rsplit("/", 1)[0]
            t.addfile(link)
            add(t, "link/evil.jpg", evil)
            dev = tarfile.TarInfo("device.jpg")
            dev.type = tarfile.CHRTYPE
            t.addfile(dev)
        elif kind == "tar-huge":
            add(t, "huge.jpg", evil)
    if kind == "tar-huge":
        data = bytearray(open(archive, "rb").read())
        header = 1024
        data[header + 124:header + 136] = b"77777777777\0"
        data[header + 148:header + 156] = b"        "
        checksum = sum(data[header:header + 512])
        data[header + 148:header + 156] = b"%06o\0 " % checksum
        open(archive, "wb").write(bytes(data))
)PY";
    return RunProgram(QStringLiteral("python3"),
               {QStringLiteral("-c"), QString::fromUtf8(script), kind, archive, absolutePath})
        == 0
        && QFileInfo(archive).isFile();
}

bool MakeZipAsNamed(const QString& archive, const QList<QPair<QString, QByteArray>>& members)
{
    static const char* const script = R"PY(
import sys, zipfile
archive, parts = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
    for name, source in zip(parts[0::2], parts[1::2]):
        z.writestr(zipfile.ZipInfo(name), open(source, "rb").read())
)PY";
    // Contents reach the script through staged files, since command line arguments cannot carry
    // zero bytes.
    const QString stage = archive + QStringLiteral(".members");
    QStringList args = {QStringLiteral("-c"), QString::fromUtf8(script), archive};
    for (int i = 0; i < members.size(); ++i) {
        // Staged files are named by index, so a member name that is no valid file name, or that
        // occurs twice, causes no trouble on disk.
        const QString source = stage + QLatin1Char('/') + QString::number(i);
        if (!WriteTestFile(source, members[i].second))
            return false;
        args << members[i].first << source;
    }
    const bool made = RunProgram(QStringLiteral("python3"), args) == 0 && QFileInfo(archive).isFile();
    // The staged files may go only after the script has ended, because it reads them while it
    // runs.
    QDir(stage).removeRecursively();
    return made;
}

// The size is split into whole mebibytes and a rest: 2.5 MiB gives two full pieces and one of
// 524288 bytes. The two bytes added last are an empty final block that ends the deflate stream.
// All members share the same data and CRC. Sizes and offsets are packed in 32-bit fields, so a
// value of 4 GiB or more makes the script fail and the result false.
bool MakeZerosZip(const QString& archive, const QStringList& names, qint64 bytes)
{
    // Deflate pieces that end in a full flush stand alone, so one piece of a
    // mebibyte of zeros, repeated, is a whole member: nothing large is ever
    // compressed or held.
    static const char* const script = R"PY(
import struct, sys, zlib
archive, size, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
block = 1 << 20
def piece(n):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(b"\0" * n) + c.flush(zlib.Z_FULL_FLUSH)
full, rest = divmod(size, block)
whole = piece(block)
data = whole * full + (piece(rest) if rest else b"") + b"\x03\x00"
crc = 0
zeros = b"\0" * block
for _ in range(full):
    crc = zlib.crc32(zeros, crc)
crc = zlib.crc32(b"\0" * rest, crc)
out = open(archive, "wb")
central = b""
for name in names:
    raw = name.encode("utf-8")
    offset = out.tell()
    out.write(struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0x800, 8, 0, 0x21, crc, len(data), size, len(raw), 0) + raw)
    out.write(data)
    central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0x800, 8, 0, 0x21, crc, len(data), size,
                           len(raw), 0, 0, 0, 0, 0, offset) + raw
start = out.tell()
out.write(central)
out.write(struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(names), len(names), len(central), start, 0))
out.close()
)PY";
    QStringList args = {QStringLiteral("-c"), QString::fromUtf8(script), archive, QString::number(bytes)};
    return RunProgram(QStringLiteral("python3"), args + names) == 0 && QFileInfo(archive).isFile();
}

bool DamageStoredData(const QString& archive, const QByteArray& bytes)
{
    QByteArray data = ReadTestFile(archive);
    const int at = data.indexOf(bytes);
    // An empty pattern is found at position 0, so it has to be refused separately.
    if (bytes.isEmpty() || at < 0)
        return false;
    // XOR with 0xFF always changes the byte and leaves the file length alone, so the archive's
    // offsets still hold. Ten bytes found at 50 have byte 55 flipped; only the first occurrence is
    // touched.
    data[at + bytes.size() / 2] = static_cast<char>(data[at + bytes.size() / 2] ^ 0xFF);
    return WriteTestFile(archive, data);
}
