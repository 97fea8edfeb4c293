/*
 * Previews separate offsets for red, green and blue and, after OK, applies them to the caller's
 * bitmap. The three rows are built from one table and share one handler, which finds the label to
 * update through a property on the sending bar. Whichever bar moved, the preview is computed from
 * BeforeBmp with all three values.
 */
#include "effects/dialogs/fAdjRGB.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/dialogs/frmDblView.h"

namespace {

const char* const ValueLabelProperty = "valueLabel";

} // namespace

TfAdjRGB::TfAdjRGB(QWidget* parent)
    : TfAdjPreview(parent, "fAdjRGB", "Adjust Tricolor", 423, true)
{
    gbRGB = addGroup("gbRGB", "Tricolor Adjustment");
    auto* grid = new QGridLayout(gbRGB);
    // The reference members bind to the dialog's own pointers, so assigning through a row fills
    // lbRed, tkbRed and the rest, even though the table is const.
    struct Row {
        QLabel*& name;
        const char* nameObject;
        const char* caption;
        QSlider*& bar;
        const char* barObject;
        QLabel*& value;
        const char* valueObject;
    };
    const Row rows[] = {
        {lbRed, "lbRed", "&Red: ", tkbRed, "tkbRed", lbRedVal, "lbRedVal"},
        {lbGreen, "lbGreen", "&Green: ", tkbGreen, "tkbGreen", lbGreenVal, "lbGreenVal"},
        {lbBlue, "lbBlue", "&Blue: ", tkbBlue, "tkbBlue", lbBlueVal, "lbBlueVal"},
    };
    int line = 0;
    for (const Row& row : rows) {
        row.name = new QLabel(QLatin1String(row.caption), gbRGB);
        row.name->setObjectName(QLatin1String(row.nameObject));
        row.bar = makeTrackBar(gbRGB, row.barObject, -255, 255, 0);
        // The buddy makes the letter after the ampersand in the caption a shortcut that focuses
        // this bar.
        row.name->setBuddy(row.bar);
        row.value = makeValueLabel(gbRGB, row.valueObject, 0);
        grid->addWidget(row.name, line, 0);
        grid->addWidget(row.bar, line, 1);
        grid->addWidget(row.value, line, 2);
        // The lambda outlives the local table, so it captures a copy of the pointer rather than
        // the row.
        QSlider* bar = row.bar;
        // Stored as QObject* to match the type tkbRGBChange reads back before casting to QLabel.
        bar->setProperty(ValueLabelProperty, QVariant::fromValue<QObject*>(row.value));
        connect(bar, &QSlider::valueChanged, this, [this, bar] { tkbRGBChange(bar); });
        ++line;
    }
}

void TfAdjRGB::FirstPreview()
{
    // Zero offsets match the bars' start values.
    ChangeRGB(frmAdjView->BeforeBmp, frmAdjView->AfterBmp, 0, 0, 0);
}

void TfAdjRGB::tkbRGBChange(QSlider* Sender)
{
    Guarded([&] {
        if (auto* label = qobject_cast<QLabel*>(Sender->property(ValueLabelProperty).value<QObject*>()))
            label->setText(QString::number(Sender->value()));
        ChangeRGB(frmAdjView->BeforeBmp, frmAdjView->AfterBmp, tkbRed->value(), tkbGreen->value(), tkbBlue->value());
        frmAdjView->RefreshAfter();
    });
}

bool ShowAdjRGB(TBitmap& Bitmap, QWidget* Parent)
{
    TfAdjRGB dialog(Parent);
    dialog.Picture = &Bitmap;
    if (dialog.Execute() != QDialog::Accepted)
        return false;
    ChangeRGB(Bitmap, Bitmap, dialog.tkbRed->value(), dialog.tkbGreen->value(), dialog.tkbBlue->value());
    return true;
}
