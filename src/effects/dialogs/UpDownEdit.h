// TUpDownEdit: a number edit with its up-down arrows in one control. The edit
// part is reachable as its own child (EditName), so a form keeps both names;
// OnStep reports each arrow step after it took effect; a digits-only edit
// refuses any other character as it is typed. Values outside the range never
// get in. UI thread only.
#pragma once

#include <functional>

#include <QSpinBox>

class TUpDownEdit : public QSpinBox {
    Q_OBJECT
public:
    TUpDownEdit(QWidget* parent, const char* upDownName, const char* editName, int min, int max);

    void SetDigitsOnly(bool digitsOnly) { FDigitsOnly = digitsOnly; }
    bool DigitsOnly() const { return FDigitsOnly; }

    std::function<void()> OnStep;

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString& input, int& pos) const override;

private:
    bool FDigitsOnly = false;
};
