// TPicturePreloader: decodes the pictures next to the shown one while it is
// looked at, so that stepping to them shows them at once. For each JPEG it is
// given, a worker reads the file, works out the decode the picture view will
// ask for when it shows that file (the same scale for the same box, from the
// same orientation, remembered rotation and mode) and leaves it in the store
// of decodes made ahead (TJpegDecodeStore), where the view's own decode
// finds it. Whatever the worker guesses, the view shows what a fresh load
// shows: a decode made for another call is never used.
//
// Owns one worker thread and the list of pictures still to decode. Nothing
// is decoded while the system is short of memory. Created, fed and
// destroyed on the UI thread; the worker touches nothing of the window's.
#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "imaging/JpegDecodeStore.h"

class TPicturePreloader {
public:
    // A picture to decode, and how the view would show it now.
    struct TJob {
        QString Path;
        // The picture area's inner size.
        int ClientWidth = 0;
        int ClientHeight = 0;
        bool Fit = true;
        // The device pixel ratio the picture area paints at.
        double DeviceRatio = 1;
        bool Quick = true;
        // The remembered rotation counts (marker files).
        bool MarkRotate = true;
        // The orientation the list knows; with ReadOrientation the file's
        // own EXIF orientation is read instead, as the view does for JPEGs
        // the list has none for.
        int Orientation = 0;
        bool ReadOrientation = false;
    };

    TPicturePreloader();
    ~TPicturePreloader();
    TPicturePreloader(const TPicturePreloader&) = delete;
    TPicturePreloader& operator=(const TPicturePreloader&) = delete;

    // Replaces the pictures still to decode by Jobs, in that order.
    void Preload(std::vector<TJob> jobs);
    // Forgets the pictures still to decode and every decode made ahead.
    void Drop();
    // True while the worker has a picture to decode or decodes one.
    bool Busy() const;

    // The decode the view will ask for when it shows Job's file, from the
    // file's content: false when there is none to make ahead (not a JPEG,
    // or shown through a path that decodes at another size). Any thread.
    static bool PlanDecode(const TJob& job, const QByteArray& bytes, TJpegDecodeStore::TKey& key);

    struct TState;

private:
    std::shared_ptr<TState> FState;
};
