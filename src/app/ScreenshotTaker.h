// TScreenshotTaker: waits until the main window has finished its start-up,
// saves the window as a PNG and quits the application (status 0, or 1 when
// the file cannot be written). UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class TfMain;

class TScreenshotTaker : public QObject {
    Q_OBJECT
public:
    TScreenshotTaker(TfMain* window, const QString& fileName, QObject* parent = nullptr);

    // Polls the window until it is idle, then saves and quits.
    void Start();

private:
    void Poll();
    void Save();

    TfMain* FWindow;
    QString FFileName;
    QTimer FTimer;
    int FIdlePolls = 0;
    qint64 FWaitedMs = 0;
};
