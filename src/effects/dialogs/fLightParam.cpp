/*
 * Builds the modal form for the light filter's four numbers and runs one command through it. The
 * constructor creates the controls with default values and lays them out. ShowLightParam then
 * overwrites those defaults with the caller's values, waits for the dialog to close and, after OK,
 * reads the edits, scales the centre to bitmap pixels and filters the bitmap. The caller's
 * variables receive the unscaled numbers, as the user saw them.
 */
#include "effects/dialogs/fLightParam.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/dialogs/UpDownEdit.h"
#include "support/TranslateForm.h"

TfLightParam::TfLightParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fLightParam"));
    setWindowTitle(QStringLiteral("Set Parameters of Light Effect"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (parent)
        setFont(parent->font());
    setMinimumSize(354, 174);

    struct Field {
        // References to the dialog's own pointers, so that the loop's assignments fill the members
        // and not copies of them.
        TUpDownEdit*& upDown;
        QLabel*& label;
        const char* upDownName;
        const char* editName;
        const char* labelName;
        const char* caption;
        int max;
        int start;
    };
    const Field fields[] = {
        {udX, lbX, "udX", "edX", "lbX", " &X: ", 30000, 230},
        {udY, lbY, "udY", "edY", "lbY", " &Y: ", 30000, 160},
        {udM, lbM, "udM", "edM", "lbM", " &M: ", 10000, 200},
        {udN, lbN, "udN", "edN", "lbN", " &N: ", 1000, 6},
    };
    auto* grid = new QGridLayout;
    int index = 0;
    for (const Field& field : fields) {
        field.upDown = new TUpDownEdit(this, field.upDownName, field.editName, 0, field.max);
        field.upDown->SetDigitsOnly(true);
        field.upDown->setValue(field.start);
        field.label = new QLabel(QLatin1String(field.caption), this);
        field.label->setObjectName(QLatin1String(field.labelName));
        // The buddy makes the ampersand in the caption work: Alt+X moves the focus to the X edit.
        field.label->setBuddy(field.upDown);
        // Two label and edit pairs to a row: index 3 (N) gives row 1, label column 2, edit column
        // 3.
        grid->addWidget(field.label, index / 2, (index % 2) * 2);
        grid->addWidget(field.upDown, index / 2, (index % 2) * 2 + 1);
        ++index;
    }

    pnTip = new QGroupBox(QStringLiteral("Algorithm of Light Filter"), this);
    pnTip->setObjectName(QStringLiteral("pnTip"));
    lbTip1 = new QLabel(QStringLiteral("  Take a point source within the image area,increase the brightness of the "
                                       "light source point from light ends."),
                        pnTip);
    lbTip1->setObjectName(QStringLiteral("lbTip1"));
    lbTip1->setWordWrap(true);
    lbTip2 = new QLabel(QStringLiteral("  The degree of brightness increase depends on the distance from the light "
                                       "source."),
                        pnTip);
    lbTip2->setObjectName(QStringLiteral("lbTip2"));
    lbTip2->setWordWrap(true);
    auto* tipLayout = new QVBoxLayout(pnTip);
    tipLayout->addWidget(lbTip1);
    tipLayout->addWidget(lbTip2);

    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* top = new QHBoxLayout;
    top->addLayout(grid);
    top->addStretch(1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pnTip, 1);
    // The tips wrap; the desktop's font may need more lines than the design's.
    const int width = 354;
    // The wrapped labels make the height depend on the width, so it is asked for at 354, the width
    // set below. A result of 190 gives a 354 x 190 dialog; 150 stays at 174.
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    resize(width, std::max(174, needed));

    // Stays last: a control created below this call would not exist yet when it runs.
    TranslateForm(this);
}

bool ShowLightParam(TBitmap& Bitmap, double Ratio, int& X, int& Y, int& M, int& N, QWidget* Parent)
{
    TfLightParam dialog(Parent);
    dialog.udX->setValue(X);
    dialog.udY->setValue(Y);
    dialog.udM->setValue(M);
    dialog.udN->setValue(N);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const int x = dialog.udX->value();
    const int y = dialog.udY->value();
    const int m = dialog.udM->value();
    const int n = dialog.udN->value();
    // Only x and y are lengths in the picture, so m and n go to the filter unscaled. With Ratio
    // 1.5 an x of 231 becomes 346.5, which lround takes to 347.
    const auto device = [Ratio](int value) { return static_cast<int>(std::lround(value * Ratio)); };
    Lamplight(Bitmap, device(x), device(y), m, n);
    // Stored only once Lamplight has returned, so an exception from it leaves the caller's four
    // values as they were.
    X = x;
    Y = y;
    M = m;
    N = n;
    return true;
}
