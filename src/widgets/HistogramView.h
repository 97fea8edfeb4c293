// THistogramView: draws a histogram — luminance as a grey area, red, green
// and blue as lines over it — scaled to the fullest level other than pure
// black and pure white, so that clipped pixels do not flatten the rest.
// Shows nothing until it is given one. UI thread.
#pragma once

#include <QWidget>

#include "effects/Histogram.h"

class THistogramView : public QWidget {
    Q_OBJECT
public:
    explicit THistogramView(QWidget* parent = nullptr);

    void SetHistogram(const THistogram& histogram);
    void Clear();
    bool HasHistogram() const { return FHas; }
    const THistogram& Histogram() const { return FHistogram; }

    QSize sizeHint() const override { return QSize(256, 100); }
    QSize minimumSizeHint() const override { return QSize(64, 60); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    THistogram FHistogram;
    bool FHas = false;
};
