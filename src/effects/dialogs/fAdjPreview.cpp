/*
 * Builds the frame shared by the adjustment dialogs and runs it modally. Execute enters the event
 * loop, the show event centres the dialog and calls FormShow, and that loads the picture and draws
 * the first preview. Work done inside event handlers goes through Guarded, which stores an
 * exception in FError and closes the dialog, so that Execute can throw it to its caller.
 */
#include "effects/dialogs/fAdjPreview.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "effects/Bitmap.h"
#include "effects/dialogs/frmDblView.h"
#include "support/TranslateForm.h"

TfAdjPreview::TfAdjPreview(QWidget* parent, const char* name, const char* caption, int clientHeight,
                           bool translateOnShow)
    : QDialog(parent), FTranslateOnShow(translateOnShow)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(QString::fromUtf8(caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (parent)
        setFont(parent->font());
    setFixedSize(430, clientHeight);

    frmAdjView = new TfrmDblView(this);
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 6);
    layout->addWidget(frmAdjView);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

QGroupBox* TfAdjPreview::addGroup(const char* name, const char* title)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), this);
    group->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 0, 0);
    row->addWidget(group);
    // Index 1 is just below the view, which the constructor put at 0. A second group added this
    // way would land above the first. The cast relies on the constructor having installed a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertLayout(1, row);
    return group;
}

QSlider* TfAdjPreview::makeTrackBar(QWidget* parent, const char* name, int min, int max, int start)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setRange(min, max);
    bar->setValue(start);
    bar->setPageStep(10);
    bar->setSingleStep(1);
    bar->setTickInterval(10);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

QLabel* TfAdjPreview::makeValueLabel(QWidget* parent, const char* name, int value)
{
    auto* label = new QLabel(QString::number(value), parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("Tag", -1);
    // Room for a sign and four digits keeps the bar from changing width as the number grows from,
    // say, 0 to -255.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-0000")));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QGroupBox* TfAdjPreview::addTrackBarGroup(const char* groupName, const char* title, const char* barName, int min,
                                          int max, int start, const char* valueName, QSlider*& bar,
                                          QLabel*& valueLabel)
{
    QGroupBox* group = addGroup(groupName, title);
    // Both references are filled before the caller connects valueChanged, so its handler finds the
    // bar and the label in place.
    bar = makeTrackBar(group, barName, min, max, start);
    valueLabel = makeValueLabel(group, valueName, start);
    auto* row = new QHBoxLayout(group);
    row->addWidget(bar, 1);
    row->addWidget(valueLabel);
    return group;
}

int TfAdjPreview::Execute()
{
    // Cleared so that an error from an earlier run is not thrown again.
    FError = nullptr;
    const int result = exec();
    // Checked before the result is returned: an error outranks it, even if OK was accepted before
    // the queued reject arrived.
    if (FError)
        std::rethrow_exception(FError);
    return result;
}

void TfAdjPreview::FormShow()
{
    Guarded([this] {
        // Qt's sliders draw no selection band, so there is none to switch off.
        if (Picture)
            frmAdjView->SetImage(*Picture);
        else
            frmAdjView->SetImage(TBitmap());
        // Needs the image loaded by SetImage, and must come before RefreshAfter so that the view
        // shows its result.
        FirstPreview();
        frmAdjView->RefreshBefore();
        frmAdjView->RefreshAfter();
        if (FTranslateOnShow)
            TranslateForm(this);
    });
}

void TfAdjPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; they
    // must not recentre the dialog or reload the preview.
    if (event->spontaneous())
        return;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

void TfAdjPreview::fail(std::exception_ptr error)
{
    // The first error is kept; later ones raised before the dialog closes are dropped.
    if (!FError)
        FError = error;
    // Queued because the show event runs before exec enters its loop: the reject waits until the
    // loop is running and can end it.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}
