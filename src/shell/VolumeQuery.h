// Asks for the details of several volumes at once, each on a worker thread of
// its own, and waits at most a time limit for the answers. The waiting thread
// calls Idle between short sleeps (the UI thread keeps painting there). A
// volume that does not answer in time reads as not ready; its worker is left
// to finish on its own, and while it runs no second worker is started for the
// same volume root, so a dead mount costs at most one stuck thread.
#pragma once

#include <functional>
#include <vector>

#include "shell/VolumeDetails.h"

using TVolumeDetailsReader = std::function<TVolumeDetails(const TVolume&)>;

std::vector<TVolumeDetails> QueryVolumeDetails(const std::vector<TVolume>& volumes, const TVolumeDetailsReader& read,
    int timeoutMs, const std::function<void()>& idle);

// Number of workers still running (answered late or not at all).
int PendingVolumeQueries();
