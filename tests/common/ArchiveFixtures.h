// Archives for the tests, made with bsdtar and Python's zipfile/tarfile in
// temporary folders, and bsdtar's own answers to check the program against.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "common/TestSupport.h"

// Runs Program with Args in WorkDir; the exit status (-1 when it did not run)
// and, when asked, its standard output.
int RunProgram(const QString& program, const QStringList& args, const QString& workDir = QString(),
    QByteArray* output = nullptr);
// The same with Environment ("NAME=value" entries over the test's own) and a
// hang guard: a program still running after TimeoutMs is killed and gives -1.
int RunProgramWith(const QString& program, const QStringList& args, const QStringList& environment, int timeoutMs,
    QByteArray* output = nullptr);


// A small folder tree of pictures below Root:
//   a.jpg, b.jpg, day1/c.jpg, day1/deep/d.jpg, day2/e.jpg, notes.txt
// (the pictures are small JPEGs of tests/data/camera).
QStringList MakePictureTree(const QString& root);

// bsdtar -c of the given Members of Root into Archive; the format follows
// the archive's name (.zip, .7z, .tar, .tar.gz, .tar.xz, .tar.bz2, .tar.zst).
bool MakeArchive(const QString& archive, const QString& root, const QStringList& members);

// Members of Archive as bsdtar -tf lists them ("/" at the end of folders).
QStringList BsdtarList(const QString& archive);
// One level of that listing: the entries directly inside Inner (empty: the
// top level), folders with a trailing "/", sorted.
QStringList BsdtarLevel(const QString& archive, const QString& inner);
// bsdtar -xOf Archive Member.
QByteArray BsdtarMember(const QString& archive, const QString& member);

// Archives a hostile tool would make, written with Python: Kind is
// "zip-parent" ("../evil.jpg"), "tar-absolute" (AbsolutePath as the member
// name), "tar-link" (a member "link" that points to AbsolutePath's folder,
// then "link/evil.jpg"), "tar-huge" (a member claiming 8 GiB), each with one
// harmless member "good.jpg".
bool MakeHostileArchive(const QString& kind, const QString& archive, const QString& absolutePath);

// A zip written with Python's zipfile that holds each member under its name
// exactly as given ("dir/./a.jpg", "a|b.jpg" ...), stored uncompressed.
bool MakeZipAsNamed(const QString& archive, const QList<QPair<QString, QByteArray>>& members);
// A zip whose members Names each hold Bytes zero bytes: a few megabytes on
// disk for members of a gigabyte, written in about a second.
bool MakeZerosZip(const QString& archive, const QStringList& names, qint64 bytes);
// Flips a byte in the middle of the stored data Bytes inside Archive, so that
// the member holding them fails its CRC check. False when they are not there.
bool DamageStoredData(const QString& archive, const QByteArray& bytes);
