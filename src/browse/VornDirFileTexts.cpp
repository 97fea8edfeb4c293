/*
 * Holds the default texts of the folder tree, among them drive captions, error messages and the
 * root's name.
 */
#include "browse/VornDirFileTexts.h"

QString rsDirFileHint = QStringLiteral("Folder Area");
QString rsNoFloppyTip = QStringLiteral("Floppy drive is empty! Please insert a floppy disk.");
QString rsNoRemoveTip = QStringLiteral("Please make sure the removable drive is ready.");
// Also shown when a folder on a fixed or RAM disk does not answer, as those kinds have no message
// of their own.
QString rsNoRemoteTip = QStringLiteral("Please make sure the network hard disk mapping is correct.");
QString rsNoCdromTip = QStringLiteral("CD-ROM is empty! Please insert a CD.");
// An empty kind name leaves drives of that kind out of the tree.
QString rsFloppyName = QStringLiteral("3.5\" Floppy");
QString rsRemoveName = QStringLiteral("Removable Drive");
QString rsFixedName = QStringLiteral("Local Drive");
QString rsRemoteName = QStringLiteral("Network Drive");
QString rsCdromName = QStringLiteral("CD-ROM");
QString rsRamDiskName = QStringLiteral("Ramdisk Drive");
QString rsDriveNotFind = QStringLiteral("Drive(%s) not found, cannot be updated!");
QString rsRootName = QStringLiteral("My Computer");
