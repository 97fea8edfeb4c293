#include "shell/VolumeDetails.h"

#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// udev writes unsafe characters of a label as \xHH.
QString DecodeUdevName(const QString& name)
{
    QByteArray raw = QFile::encodeName(name);
    QByteArray out;
    for (int i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int value = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(raw[i]);
    }
    return QString::fromUtf8(out);
}

// The name in Dir whose link leads to Device, empty when there is none.
QString LinkNameOf(const QString& device, const QString& dir)
{
    if (!device.startsWith(QLatin1Char('/')))
        return {}; // a remote name or a pseudo source, no device node
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QFileInfoList links = QDir(dir).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& link : links) {
        if (link.canonicalFilePath() == target)
            return link.fileName();
    }
    return {};
}

} // namespace

QString LabelOfDevice(const QString& device, const QString& byLabelDir)
{
    return DecodeUdevName(LinkNameOf(device, byLabelDir));
}

std::uint32_t SerialOfIdentity(const QByteArray& identity)
{
    std::uint32_t hash = 2166136261u;
    for (char c : identity) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

TVolumeDetails ReadVolumeDetails(const TVolume& volume)
{
    TVolumeDetails details;
    struct statvfs info { };
    const QByteArray root = QFile::encodeName(volume.Root);
    if (::statvfs(root.constData(), &info) != 0)
        return details;
    details.Ready = true;
    if (volume.Kind == dkRemote)
        details.RemoteName = volume.Source;
    else
        details.Label = LabelOfDevice(volume.Source);
    // The identity changes when other media is mounted at the same place:
    // a different disc has another UUID and label, a new tmpfs another minor.
    const QString uuid = LinkNameOf(volume.Source, QStringLiteral("/dev/disk/by-uuid"));
    QByteArray identity = QFile::encodeName(volume.Root) + '|' + volume.FsType.toUtf8() + '|' + volume.Source.toUtf8()
        + '|' + QByteArray::number(volume.Major) + ':' + QByteArray::number(volume.Minor) + '|' + uuid.toUtf8() + '|'
        + details.Label.toUtf8() + '|' + QByteArray::number(static_cast<qulonglong>(info.f_fsid));
    details.Serial = SerialOfIdentity(identity);
    return details;
}
