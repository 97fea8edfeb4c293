// TfProperties: the properties dialog of a file, a folder or many files, in
// place of the desktop's property sheets. One item: name, type, location,
// size, times, permissions, owner and group, and for a picture its pixel size
// and format. Many: their count, location, combined size and types. Sizes of
// folders and of many files are counted on a worker thread; closing the
// dialog asks it to stop and never waits for it (a folder on a dead mount
// could hold it for ever): the worker shares only the count with the dialog.
// Not modal; deletes itself when closed; UI thread (the worker only counts).
#pragma once

#include <cstdint>
#include <memory>

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

#include "shell/SizeCounter.h"

class QFormLayout;
class QLabel;
class QTimer;

class TfProperties : public QDialog {
    Q_OBJECT
public:
    TfProperties(const QStringList& paths, QWidget* owner = nullptr);
    ~TfProperties() override;

    // The shown value of a row, by its English label ("Size", "Type" ...);
    // empty when the dialog has no such row.
    QString Value(const QString& row) const;
    bool HasRow(const QString& row) const { return FRows.contains(row); }
    // True while the worker still counts.
    bool Counting() const;

    // "1.5 MB (1,572,864 bytes)" in the current locale.
    static QString SizeText(std::uint64_t bytes);
    // "-rw-r--r-- (644)" from the permission bits.
    static QString PermissionText(unsigned mode, bool isDir);

private:
    void AddRow(const QString& row, const QString& value);
    void SetRow(const QString& row, const QString& value);
    void FillOne(const QString& path);
    void FillMany(const QStringList& paths);
    void StartCounting(const QStringList& paths);
    void ShowCount();

    QFormLayout* FForm = nullptr;
    QMap<QString, QLabel*> FRows;
    QTimer* tmCount = nullptr;
    bool FMany = false;

    struct TCount;
    std::shared_ptr<TCount> FCount;
};
