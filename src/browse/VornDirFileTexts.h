// The folder tree's display texts. Global and assignable, so that the program
// can put translations in place before a tree is built. UI thread.
#pragma once

#include <QString>

extern QString rsDirFileHint;
extern QString rsNoFloppyTip;
extern QString rsNoRemoveTip;
extern QString rsNoRemoteTip;
extern QString rsNoCdromTip;
extern QString rsFloppyName;
extern QString rsRemoveName;
extern QString rsFixedName;
extern QString rsRemoteName;
extern QString rsCdromName;
extern QString rsRamDiskName;
extern QString rsDriveNotFind; // "%s" is filled with the volume's root
extern QString rsRootName;
