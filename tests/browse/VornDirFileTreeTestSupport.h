// Helpers for the folder tree tests: folder trees in a temporary folder and
// volume sources with fixed answers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "browse/VornDirFileTree.h"
#include "shell/VolumeSource.h"

// Creates Relative below Base: a folder when it ends in "/", else an empty file.
inline void MakeEntry(const QString& base, const QString& relative)
{
    const QString path = base + QLatin1Char('/') + relative;
    if (relative.endsWith(QLatin1Char('/'))) {
        QDir().mkpath(path);
    } else {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }
}

// A mountinfo line for a fixed mount table.
inline QByteArray MountLine(
    int id, const char* majorMinor, const QString& mountPoint, const char* fsType, const QString& source)
{
    return QByteArray::number(id) + " 1 " + majorMinor + " / " + mountPoint.toUtf8() + " rw,relatime - " + fsType + ' '
        + source.toUtf8() + " rw\n";
}

// A volume source whose mount table and answers the test controls. The
// functions share the state, so the test may change it between calls.
struct TFixedVolumes {
    struct TState {
        QByteArray MountInfo;
        std::map<QString, TVolumeDetails> Details; // by root; a root not listed is not ready
        QStringList Removable;
        std::mutex Lock; // the details are read on worker threads
    };
    std::shared_ptr<TState> State = std::make_shared<TState>();

    TFixedVolumes()
    {
        State->MountInfo = MountLine(1, "8:1", QStringLiteral("/"), "ext4", QStringLiteral("/dev/sda1"));
        SetReady(QStringLiteral("/"), 0x5eed);
    }

    void SetReady(
        const QString& root, std::uint32_t serial, const QString& label = QString(), const QString& remote = QString())
    {
        TVolumeDetails d;
        d.Ready = true;
        d.Serial = serial;
        d.Label = label;
        d.RemoteName = remote;
        std::lock_guard<std::mutex> guard(State->Lock);
        State->Details[root] = d;
    }

    TVolumeSource Source() const
    {
        TVolumeSource source;
        const std::shared_ptr<TState> state = State;
        source.ReadMountInfo = [state] { return state->MountInfo; };
        source.IsRemovable = [state](const QString& device) { return state->Removable.contains(device); };
        source.ReadDetails = [state](const TVolume& v) {
            std::lock_guard<std::mutex> guard(state->Lock);
            auto it = state->Details.find(v.Root);
            return it == state->Details.end() ? TVolumeDetails() : it->second;
        };
        return source;
    }
};

// Lets the event loop run until every probe for an expand button has answered.
inline bool WaitForProbes(const TVornDirFileTree& tree)
{
    return QTest::qWaitFor([&] { return !tree.ProbesPending(); }, 10000);
}

// A tree reading from Volumes, with the program's settings unless changed.
inline std::unique_ptr<TVornDirFileTree> MakeTree(
    const TFixedVolumes& volumes, TVornDirFileOptions options = vdfFindHidden)
{
    auto tree = std::make_unique<TVornDirFileTree>();
    tree->SetVolumeSource(volumes.Source());
    tree->SetOptions(options);
    tree->OnError = [](QObject*, QString&, bool& handled) { handled = true; };
    tree->InitTree(false);
    WaitForProbes(*tree);
    return tree;
}

inline QStringList ChildCaptions(const QTreeWidgetItem* node)
{
    QStringList captions;
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (TVornDirFileTree::NodeKind(node->child(i)) != nkPlaceholder)
            captions << node->child(i)->text(0);
    }
    return captions;
}
