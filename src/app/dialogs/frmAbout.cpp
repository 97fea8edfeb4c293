/*
 * Builds the about box: product name, version, a clickable web address, a picture button that
 * opens a second address, and OK. Both addresses go to the desktop's browser through
 * QDesktopServices, and the static helpers at the end supply them and the button's picture.
 */
#include "app/dialogs/frmAbout.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "support/VornTranslator.h"
#include "widgets/KeyColour.h"

TfrmAbout::TfrmAbout(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(TranslateText(QStringLiteral("About Mirel")));
    setFixedSize(360, 243);

    auto* layout = new QVBoxLayout(this);
    lbProduct = new QLabel(QStringLiteral("Mirel"), this);
    lbProduct->setObjectName(QStringLiteral("lbProduct"));
    QFont big = lbProduct->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    lbProduct->setFont(big);
    // MIREL_VERSION must expand to a string literal, as QStringLiteral takes nothing else.
    lbVersion = new QLabel(TranslateText(QStringLiteral("Version")) + QLatin1Char(' ') + QStringLiteral(MIREL_VERSION), this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    auto* lbText = new QLabel(TranslateText(QStringLiteral("A picture browser for the desktop.")), this);
    lbText->setObjectName(QStringLiteral("lbText"));

    auto* webRow = new QHBoxLayout;
    // One arg() call fills both %1 places, the link's target and its visible text.
    lbWeb = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(WebAddress()), this);
    lbWeb->setObjectName(QStringLiteral("lbWeb"));
    lbWeb->setTextFormat(Qt::RichText);
    lbWeb->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // QLabel emits linkActivated only while its openExternalLinks is off, which is the default;
    // switching it on would bypass this handler.
    connect(lbWeb, &QLabel::linkActivated, this, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    btPicture = new QPushButton(this);
    btPicture->setObjectName(QStringLiteral("btPicture"));
    btPicture->setIcon(QIcon(PictureWithoutKeyColour()));
    btPicture->setIconSize(QSize(32, 32));
    btPicture->setFlat(true);
    // The lambda captures nothing, so SecondAddress has to stay static.
    connect(btPicture, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(SecondAddress())); });
    webRow->addWidget(lbWeb, 1);
    webRow->addWidget(btPicture);

    btOK = new QPushButton(TranslateText(QStringLiteral("&OK")), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);

    layout->addWidget(lbProduct);
    layout->addWidget(lbVersion);
    layout->addWidget(lbText);
    layout->addStretch(1);
    layout->addLayout(webRow);
    layout->addWidget(btOK, 0, Qt::AlignRight);
}

QPixmap TfrmAbout::PictureWithoutKeyColour()
{
    // The ":/" prefix reads the picture from the resources built into the program, so no file is
    // needed beside it.
    return WithKeyColourTransparent(QImage(QStringLiteral(":/VornBmpData/VORNTHUMVIEWDEFICON")));
}

QString TfrmAbout::WebAddress()
{
    // Goes unescaped into the rich text of lbWeb, so an address with quotes or ampersands would
    // need escaping there.
    return QStringLiteral("https://mirel.example.org/");
}

QString TfrmAbout::SecondAddress()
{
    return QStringLiteral("https://mirel.example.org/pictures/");
}
