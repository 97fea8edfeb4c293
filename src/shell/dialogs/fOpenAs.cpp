/*
 * Builds the list of applications for a file's content type and launches the one picked. The
 * constructor fills the list and preselects a row, and each row carries its application's desktop
 * id as hidden data. SelectApp and SelectedAppId work through that id, and RunOpenAs reads it once
 * the dialog has closed.
 */
#include "shell/dialogs/fOpenAs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/DesktopApps.h"
#include "shell/FileNames.h"
#include "support/VornTranslator.h"

TfOpenAs::TfOpenAs(const QString& path, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fOpenAs"));
    setWindowTitle(TranslateText(QStringLiteral("Open With")));
    const QString type = ContentTypeOfFile(path);
    const QString description = ContentTypeDescription(type);
    const QString name = DisplayFileName(QFileInfo(path).fileName());

    auto* layout = new QVBoxLayout(this);
    lbPrompt = new QLabel(this);
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    lbPrompt->setWordWrap(true);
    layout->addWidget(lbPrompt);
    lbApps = new QListWidget(this);
    lbApps->setObjectName(QStringLiteral("lbApps"));
    lbApps->setIconSize(QSize(24, 24));
    layout->addWidget(lbApps);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btOK = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    layout->addLayout(bottom);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row, for example by double-click, does the same as OK.
    connect(lbApps, &QListWidget::itemActivated, this, &QDialog::accept);

    const TDesktopApp preferred = DefaultAppForContentType(type);
    for (const TDesktopApp& app : AppsForContentType(type)) {
        // Passing lbApps as the parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(QIcon::fromTheme(app.IconName), app.Name, lbApps);
        item->setData(Qt::UserRole, app.Id);
        item->setToolTip(app.CommandLine);
    }
    if (lbApps->count() == 0) {
        // Both values go into one arg call, so a file name that itself contains "%2" is not filled
        // in by the second value.
        lbPrompt->setText(TranslateText(QStringLiteral("No application is registered for %1 (%2)."))
                              .arg(name, description.isEmpty() ? type : description));
        // With nothing to choose, only Cancel remains usable.
        btOK->setEnabled(false);
    } else {
        lbPrompt->setText(TranslateText(QStringLiteral("Choose the application to open %1 with:")).arg(name));
        // The default application may be unknown or not among the rows. The first row is then
        // selected, so that OK has an application to return.
        if (!SelectApp(preferred.Id))
            lbApps->setCurrentRow(0);
    }
    resize(360, 340);
}

QString TfOpenAs::SelectedAppId() const
{
    // The current row counts, whether the user or SelectApp set it; an empty list has none.
    const QListWidgetItem* item = lbApps->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool TfOpenAs::SelectApp(const QString& appId)
{
    for (int row = 0; row < lbApps->count(); ++row) {
        // An empty id matches nothing, not even a row whose own id is empty, so a missing default
        // application selects no row here.
        if (!appId.isEmpty() && lbApps->item(row)->data(Qt::UserRole).toString() == appId) {
            lbApps->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

bool RunOpenAs(const QString& path, QWidget* owner, const std::function<int(QDialog&)>& runner, QString* error)
{
    // The dialog lives until this function returns, so its selection can still be read after it
    // has closed.
    TfOpenAs dialog(path, owner);
    const int result = runner ? runner(dialog) : dialog.exec();
    const QString appId = dialog.SelectedAppId();
    // The id is checked too, since a runner may report acceptance while no row is selected. Error
    // is left untouched on this path, which lets a caller that passed an empty string tell a
    // cancel from a failed start that gave a reason.
    if (result != QDialog::Accepted || appId.isEmpty())
        return false;
    return LaunchDesktopApp(appId, path, error);
}
