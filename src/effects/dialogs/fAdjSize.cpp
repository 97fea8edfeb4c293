/*
 * Asks for a new picture size and, after OK, has the bitmap redrawn from its file at that size.
 * When the aspect box is ticked, a finished edit or an arrow step in one field recomputes the
 * other from Ratio, which SetPictureSize takes from the original size. FLinksAttached keeps one
 * link from setting off the other while a field is being written. SetPictureSize must run before
 * the dialog is shown, as it fills the fields and the ratio.
 */
#include "effects/dialogs/fAdjSize.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "effects/Bitmap.h"
#include "effects/PixelMath.h"
#include "effects/ResizeFromFile.h"
#include "effects/dialogs/UpDownEdit.h"
#include "support/TranslateForm.h"

namespace {

constexpr int MinSide = 1;
constexpr int MaxSide = 10000;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A linked side, clamped to the up-downs' range before it is rounded.
int linkedSide(double value)
{
    // std::clamp would pass NaN through, and converting NaN to int is undefined.
    if (std::isnan(value))
        return MinSide;
    // Clamping first keeps the conversion to int in range: a width of 10000 with a ratio of 0.5
    // gives 20000, which becomes 10000.
    return static_cast<int>(Round(std::clamp<double>(value, MinSide, MaxSide)));
}

// Detaches the link handlers for its lifetime, re-attaching them on every
// way out.
class TLinkPause {
public:
    // The old state is remembered rather than assumed true, so nested pauses leave the flag off
    // until the outermost one ends.
    TLinkPause(bool& attached) : FAttached(attached), FWas(attached) { FAttached = false; }
    ~TLinkPause() { FAttached = FWas; }

private:
    // Refers to the dialog's own flag, so a pause must not outlive the dialog.
    bool& FAttached;
    bool FWas;
};

} // namespace

TfAdjSize::TfAdjSize(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fAdjSize"));
    setWindowTitle(QStringLiteral("Image Resize"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (parent)
        setFont(parent->font());
    setMinimumSize(241, 208);

    ckbScaleAdj = new QCheckBox(QStringLiteral("&Preserve original aspect ratio: "), this);
    ckbScaleAdj->setObjectName(QStringLiteral("ckbScaleAdj"));
    ckbScaleAdj->setLayoutDirection(Qt::RightToLeft);
    lbOrgWidthCaption = makeLabel(this, "lbOrgWidthCaption", QStringLiteral("Original width: "));
    lbOrgWidth = makeLabel(this, "lbOrgWidth", QStringLiteral("0"));
    lbOrgWidth->setProperty("Tag", -1);
    lbOrgHeightCaption = makeLabel(this, "lbOrgHeightCaption", QStringLiteral("Origianl height: "));
    lbOrgHeight = makeLabel(this, "lbOrgHeight", QStringLiteral("0"));
    lbOrgHeight->setProperty("Tag", -1);
    lbNewWidth = makeLabel(this, "lbNewWidth", QStringLiteral("New width: "));
    udImgWidth = new TUpDownEdit(this, "udImgWidth", "edImgWidth", MinSide, MaxSide);
    lbNewWidth->setBuddy(udImgWidth);
    lbNewHeight = makeLabel(this, "lbNewHeight", QStringLiteral("New height: "));
    udImgHeight = new TUpDownEdit(this, "udImgHeight", "edImgHeight", MinSide, MaxSide);
    lbNewHeight->setBuddy(udImgHeight);

    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // editingFinished comes on Enter or loss of focus, so half-typed numbers do not disturb the
    // other field; arrow steps link at once through OnStep.
    connect(udImgWidth, &QSpinBox::editingFinished, this, &TfAdjSize::edImgWidthExit);
    connect(udImgHeight, &QSpinBox::editingFinished, this, &TfAdjSize::edImgHeightExit);
    udImgWidth->OnStep = [this] { udImgWidthStep(); };
    udImgHeight->OnStep = [this] { udImgHeightStep(); };
    FLinksAttached = true;

    auto* grid = new QGridLayout;
    grid->addWidget(ckbScaleAdj, 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(lbOrgWidthCaption, 1, 0);
    grid->addWidget(lbOrgWidth, 1, 1);
    grid->addWidget(lbOrgHeightCaption, 2, 0);
    grid->addWidget(lbOrgHeight, 2, 1);
    grid->addWidget(lbNewWidth, 3, 0);
    grid->addWidget(udImgWidth, 3, 1);
    grid->addWidget(lbNewHeight, 4, 0);
    grid->addWidget(udImgHeight, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(241, 208);

    // Comes last so that all the child widgets and their texts exist.
    TranslateForm(this);
}

void TfAdjSize::SetPictureSize(int Width, int Height)
{
    lbOrgWidth->setText(QString::number(Width));
    lbOrgHeight->setText(QString::number(Height));
    {
        // Both sides are given, so neither may be derived from the other.
        TLinkPause pause(FLinksAttached);
        udImgWidth->setValue(Width);
        udImgHeight->setValue(Height);
    }
    // Taken from the arguments, not from the fields, which are limited to 10000: a 16000 x 8000
    // picture shows 10000 and 8000 but keeps the ratio 2.0. An empty side gives 1.0, which avoids
    // a division by zero.
    Ratio = Width > 0 && Height > 0 ? static_cast<double>(Width) / Height : 1.0;
}

void TfAdjSize::linkHeightToWidth()
{
    if (!FLinksAttached)
        return;
    TLinkPause pause(FLinksAttached);
    // For an 800 x 600 original Ratio is about 1.333, so a width of 400 sets the height to 300.
    // Ticking the box does not itself recompute; the next step or finished edit does.
    if (ckbScaleAdj->isChecked())
        udImgHeight->setValue(linkedSide(udImgWidth->value() / Ratio));
}

void TfAdjSize::linkWidthToHeight()
{
    if (!FLinksAttached)
        return;
    TLinkPause pause(FLinksAttached);
    // The inverse of linkHeightToWidth: a height of 300 gives a width of 400. Ratio stays fixed,
    // so rounding errors do not build up over repeated edits.
    if (ckbScaleAdj->isChecked())
        udImgWidth->setValue(linkedSide(udImgHeight->value() * Ratio));
}

void TfAdjSize::edImgWidthExit()
{
    linkHeightToWidth();
}

void TfAdjSize::edImgHeightExit()
{
    linkWidthToHeight();
}

void TfAdjSize::udImgWidthStep()
{
    linkHeightToWidth();
}

void TfAdjSize::udImgHeightStep()
{
    linkWidthToHeight();
}

bool ShowAdjSize(TBitmap& Bitmap, TColor BackColor, const QString& FileName, bool& ScaleAdj, int OrgWidth,
                 int OrgHeight, QWidget* Parent)
{
    TfAdjSize dialog(Parent);
    dialog.ckbScaleAdj->setChecked(ScaleAdj);
    dialog.SetPictureSize(OrgWidth, OrgHeight);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // If this throws, ScaleAdj keeps the caller's value, as it does on Cancel.
    ResizeFromFile(Bitmap, BackColor, FileName, dialog.udImgWidth->value(), dialog.udImgHeight->value());
    ScaleAdj = dialog.ckbScaleAdj->isChecked();
    return true;
}
