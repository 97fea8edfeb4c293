#include "app/dialogs/SavePictureDialog.h"

#include <QFileInfo>

#include "shell/FileAccess.h"
#include "shell/FileNames.h"
#include "support/VornTranslator.h"
#include "widgets/MessageBox.h"

TSavePictureDialog::TSavePictureDialog(QWidget* parent)
    : QFileDialog(parent)
{
    setObjectName(QStringLiteral("dlgSavePic"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void TSavePictureDialog::accept()
{
    // The dialog itself takes a name in any folder; a name that is itself
    // a folder it opens, as it should.
    const QString chosen = selectedFiles().value(0);
    if (!chosen.isEmpty() && StatFile(chosen).Kind != TFileKind::Folder) {
        const QString folder = QFileInfo(chosen).absolutePath();
        if (StatFile(folder).Kind != TFileKind::Folder) {
            TMessageBox::Show(this,
                TranslateText(QStringLiteral("The folder %1 does not exist.")).arg(DisplayFileName(folder)),
                windowTitle(), TMessageBox::mbWarning);
            return;
        }
    }
    QFileDialog::accept();
}
