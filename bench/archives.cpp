// Archives as folders, each against bsdtar in the same run: listing the
// pictures of a 1,000-member zip in the thumbnail view of the main window
// (option on) against `bsdtar -tf`, and extracting one member from the
// middle of a 500 MB tar through the registry against `bsdtar -xf`.
// The archives are made once in $MIREL_BENCH_DIR (default /tmp/mirel-bench-archives).
#include <cstdlib>
#include <random>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "WidgetBenchMain.h"
#include "app/MainCommands.h"
#include "app/fMain.h"
#include "archive/Zippers.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"

namespace {

// Of these 1,000, every tenth is a text file, so the thumbnail view must show 900;
// BM_ThumbViewListsZip checks that number.
constexpr int kZipMembers = 1000;
constexpr int kTarMembers = 100;
constexpr qint64 kTarMemberBytes = 5 * 1024 * 1024;

// The returned path ends in a slash, because the callers append the file name directly.
QString BenchDir()
{
    const char* dir = std::getenv("MIREL_BENCH_DIR");
    const QString path = dir ? QString::fromLocal8Bit(dir) : QStringLiteral("/tmp/mirel-bench-archives");
    QDir().mkpath(path);
    return path + QLatin1Char('/');
}

// applicationDirPath needs the application object, so this may be called from a running benchmark
// but not from a static initialiser.
QString PluginFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app");
}

// Waits for the program to end. The arguments go over as a list, without a shell, so paths need no
// quoting. A bsdtar that cannot start or that crashes gives a negative code and so counts as
// false, like a failing exit.
bool Bsdtar(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("bsdtar"), args) == 0;
}

// 1,000 small JPEG-named members (900 pictures, 100 text files) in 10 folders.
QString ZipArchive()
{
    const QString zip = BenchDir() + QStringLiteral("pictures.zip");
    // An existing file is reused as it is. After changing the member count or contents, delete
    // pictures.zip or the old one is measured.
    if (QFileInfo(zip).isFile())
        return zip;
    const QString src = BenchDir() + QStringLiteral("zip-src/");
    // The fixed seed gives the same bytes on each machine, and being noise they hardly compress.
    std::mt19937 random(1);
    QStringList members;
    for (int i = 0; i < kZipMembers; ++i) {
        // Remainder 9 makes the text files: 9 gives note0009.txt, 10 gives IMG_0010.jpg. The
        // four-digit padding keeps name order equal to number order.
        const QString name = i % 10 == 9 ? QStringLiteral("note%1.txt").arg(i, 4, 10, QLatin1Char('0'))
                                         : QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(src + name);
        QDir().mkpath(src);
        if (file.open(QIODevice::WriteOnly)) {
            QByteArray data(4096, '\0');
            for (char& c : data)
                c = static_cast<char>(random());
            file.write(data);
        }
        members << name;
    }
    // With -a, bsdtar takes the format from the .zip suffix; -C makes the member names relative to
    // the source folder.
    Bsdtar(QStringList {QStringLiteral("-a"), QStringLiteral("-cf"), zip, QStringLiteral("-C"), src} + members);
    return zip;
}

// 100 members of 5 MB of noise: a 500 MB tar.
QString TarArchive()
{
    const QString tar = BenchDir() + QStringLiteral("big.tar");
    // The members alone come to 100 x 5,242,880 = 524,288,000 bytes, and the tar headers add to
    // that, so a missing or cut-off archive falls below the limit and is made again.
    if (QFileInfo(tar).size() >= kTarMembers * kTarMemberBytes)
        return tar;
    const QString src = BenchDir() + QStringLiteral("tar-src/");
    QDir().mkpath(src);
    std::mt19937_64 random(2);
    QStringList members;
    for (int i = 0; i < kTarMembers; ++i) {
        const QString name = QStringLiteral("m%1.bin").arg(i, 3, 10, QLatin1Char('0'));
        QFile file(src + name);
        if (file.open(QIODevice::WriteOnly)) {
            QByteArray data(kTarMemberBytes, '\0');
            // Filled eight bytes at a time, 655,360 words per member, which is why the member size
            // must stay a multiple of 8.
            auto* words = reinterpret_cast<quint64*>(data.data());
            for (qint64 w = 0; w < kTarMemberBytes / 8; ++w)
                words[w] = random();
            file.write(data);
        }
        members << name;
    }
    Bsdtar(QStringList {QStringLiteral("-cf"), tar, QStringLiteral("-C"), src} + members);
    // The loose members take as much disk space as the tar itself, so they go once it is packed.
    QDir(src).removeRecursively();
    return tar;
}

// Members run from m000 to m099, so 50 of them lie ahead of this one.
const QString kMiddleMember = QStringLiteral("m050.bin");

void BM_BsdtarListZip(benchmark::State& state)
{
    // The archive is made while the command is put together, before the timed loop begins.
    TimeShellCommand(state, "bsdtar -tf '" + QFile::encodeName(ZipArchive()) + "'");
}

void BM_ThumbViewListsZip(benchmark::State& state)
{
    const QString zip = ZipArchive();
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Set before the window exists, so that whatever it unpacks under TMPDIR lands in a folder
    // that is removed at the end.
    qputenv("TMPDIR", temp.path().toUtf8());
    {
        TfMain window(false);
        window.VornDirFileTree1->SetZipperPath(PluginFolder());
        window.Commands->actShowArchives->trigger();
        window.VornDirFileTree1->NeedZippers();
        // The tree loads its plug-ins on first use: list once before timing.
        window.ThumbView->ListDir(zip, false, false);
        if (!window.VornDirFileTree1->Zippers() || window.VornDirFileTree1->Zippers()->Count() == 0)
            state.SkipWithError("no archive plug-in beside the program");
        // An error set before this point makes the loop run no iterations.
        for (auto _ : state) {
            window.ThumbView->ListDir(zip, false, false);
            if (window.ThumbView->Count() != kZipMembers * 9 / 10) {
                state.SkipWithError("wrong count");
                break;
            }
        }
        // The inner block ends the threads and then the window while the temporary folder still
        // exists.
        window.ThumbView->StopThreads();
    }
    qputenv("TMPDIR", oldTemp);
}

void BM_BsdtarExtractMember(benchmark::State& state)
{
    const QString tar = TarArchive();
    QTemporaryDir out;
    TimeShellCommand(state, "cd '" + QFile::encodeName(out.path()) + "' && bsdtar -xf '" + QFile::encodeName(tar)
            + "' " + kMiddleMember.toUtf8());
}

void BM_RegistryExtractsMember(benchmark::State& state)
{
    const QString tar = TarArchive();
    QTemporaryDir out;
    TZippers zippers;
    zippers.SetPluginFolder(PluginFolder());
    zippers.SetUnZipFolder(out.path() + QLatin1Char('/'));
    // A bar separates the archive's path from the member's name, as in big.tar|m050.bin.
    const QString path = tar + QLatin1Char('|') + kMiddleMember;
    for (auto _ : state) {
        const QString file = zippers.ResolvePath(path);
        if (QFileInfo(file).size() != kTarMemberBytes) {
            state.SkipWithError("member not extracted");
            break;
        }
        // The next round extracts again.
        QFile::remove(file);
    }
}

} // namespace

// Wall time is used because bsdtar works in a child process, whose processor time the benchmark's
// own clock does not include.
BENCHMARK(BM_BsdtarListZip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ThumbViewListsZip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BsdtarExtractMember)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_RegistryExtractsMember)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv)
{
    // True fixes the C.UTF-8 locale, since the thumbnail view lists and sorts names.
    return RunWidgetBenchmarks(argc, argv, true);
}
