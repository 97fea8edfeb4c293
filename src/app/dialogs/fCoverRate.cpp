/*
 * Builds a small fixed-size modal form around one slider; the caller passes the starting rate in
 * and reads Percent() after the dialog was accepted, as nothing is stored here.
 */
#include "app/dialogs/fCoverRate.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include "support/VornTranslator.h"

TfCoverRate::TfCoverRate(QWidget* owner, int percent) : QDialog(owner)
{
    setObjectName(QStringLiteral("fCoverRate"));
    setWindowTitle(TranslateText(QStringLiteral("Set Picture Cover Rate")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (owner)
        setFont(owner->font());
    setFixedSize(250, 80);
    // Centred on the primary screen, not on the owner, and only after the size is set, as rect()
    // enters the sum: on 1920x1080 the corner lands at (835, 500).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    tkbCoverRate = new QSlider(Qt::Horizontal, this);
    tkbCoverRate->setObjectName(QStringLiteral("tkbCoverRate"));
    tkbCoverRate->setGeometry(10, 6, 230, 28);
    tkbCoverRate->setTickPosition(QSlider::TicksBelow);
    tkbCoverRate->setTickInterval(10);
    // The range precedes the value, because a slider starts at 0..99 and would cut 100 to 99. A
    // percent of 0 becomes 1.
    tkbCoverRate->setRange(1, 100);
    tkbCoverRate->setValue(percent);

    btOK = new QPushButton(TranslateText(QStringLiteral("&OK")), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setGeometry(30, 46, 75, 26);
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);

    btCancel = new QPushButton(TranslateText(QStringLiteral("&Cancel")), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(145, 46, 75, 26);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfCoverRate::Percent() const
{
    return tkbCoverRate->value();
}
