/*
 * A spin box that calls OnStep once the base step is done, and can refuse non-digits before the
 * base class judges the text.
 */
#include "effects/dialogs/UpDownEdit.h"

#include <QLineEdit>

TUpDownEdit::TUpDownEdit(QWidget* parent, const char* upDownName, const char* editName, int min, int max)
    : QSpinBox(parent)
{
    setObjectName(QLatin1String(upDownName));
    lineEdit()->setObjectName(QLatin1String(editName));
    setRange(min, max);
    setAccelerated(true);
}

void TUpDownEdit::stepBy(int steps)
{
    QSpinBox::stepBy(steps);
    if (OnStep)
        OnStep();
}

QValidator::State TUpDownEdit::validate(QString& input, int& pos) const
{
    if (FDigitsOnly) {
        // Empty text passes this loop; a minus sign does not.
        for (const QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QValidator::Invalid;
        }
    }
    return QSpinBox::validate(input, pos);
}
