/*
 * Builds the form for the browse interval and the cycling choice, lays it out and translates it at
 * the end. It neither loads nor stores settings: the caller fills the public widgets before
 * showing it and reads them after it was accepted.
 */
#include "app/dialogs/fSetAutoBrowse.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "support/TranslateForm.h"

TfSetAutoBrowse::TfSetAutoBrowse(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fSetAutoBrowse"));
    setWindowTitle(QStringLiteral("Auto Browse Set"));
    setFixedSize(229, 145);

    QFont bold = font();
    bold.setBold(true);

    lbInterval = new QLabel(QStringLiteral("Browse Interval："), this);
    lbInterval->setObjectName(QStringLiteral("lbInterval"));
    lbInterval->setFont(bold);
    sedInterval = new QSpinBox(this);
    sedInterval->setObjectName(QStringLiteral("sedInterval"));
    // In milliseconds, matching the text of lbUnitTip. Set before the value, since a spin box
    // starts at 0..99 and would cut 2500 to 99. The arrows move by 500, but values between can be
    // typed.
    sedInterval->setRange(500, 60000);
    sedInterval->setSingleStep(500);
    sedInterval->setValue(2500);
    lbInterval->setBuddy(sedInterval);
    lbUnitTip = new QLabel(QStringLiteral("ms (0.5-60s)"), this);
    lbUnitTip->setObjectName(QStringLiteral("lbUnitTip"));
    ckbCycleBrowse = new QCheckBox(QStringLiteral("Cycle Browse"), this);
    ckbCycleBrowse->setObjectName(QStringLiteral("ckbCycleBrowse"));
    // Puts the box to the right of its text.
    ckbCycleBrowse->setLayoutDirection(Qt::RightToLeft);
    ckbCycleBrowse->setFont(bold);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(lbInterval, 0, 0, 1, 2);
    grid->addWidget(sedInterval, 1, 0);
    grid->addWidget(lbUnitTip, 1, 1);
    grid->addWidget(ckbCycleBrowse, 2, 0, 1, 2, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(bevel);
    layout->addLayout(buttons);

    // Runs last, when the widgets exist and hold their English texts. Without an owner those texts
    // stay as they are.
    if (owner)
        TranslateForm(this);
}
