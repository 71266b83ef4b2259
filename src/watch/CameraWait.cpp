/*
 * Polls the folder until a sweep finds no name holding "tmp", pausing per sighting and reporting
 * when the count runs out.
 */
#include "CameraWait.h"

#include "FileSystem.h"
#include "Ui.h"

namespace {
constexpr int PausePerSightingMs = 100;
constexpr int SightingLimit = 10;
}  // namespace

void WaitForCameraFiles(const AnsiString& folder) {
    // Never reset between sweeps: five "tmp" names seen in each of two sweeps reach the limit.
    int sightings = 0;
    for (;;) {
        bool seen = false;
        for (const AnsiString& name : ListFolderFiles(folder)) {
            if (name.find("tmp") == AnsiString::npos) continue;
            seen = true;
            ui().sleepMs(PausePerSightingMs);
            ++sightings;
        }
        if (!seen) return;
        if (sightings >= SightingLimit) break;
    }
    ui().showMessage("Camera left tmp files in the watched folder");
}
