// Renaming waits while the camera's temporary files are in the watched folder.
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <unistd.h>

#include "CameraWait.h"
#include "RecordingUi.h"
#include "WatchTestSupport.h"

TEST(WaitForCameraFiles, PausesPerSightingUntilTheFilesGoOrTenWereSeen) {
    const struct {
        const char* label;
        std::vector<std::string> temporaries;  // present from the start
        int goneAfterSleeps;                   // all removed after this many pauses; -1 never
        int pauses;
        bool message;
    } cases[] = {
        {"none: no pause", {}, -1, 0, false},
        {"capital TMP does not count", {"IMG_0001.TMP"}, -1, 0, false},
        {"hidden names are not listed", {".IMG_0001.tmp"}, -1, 0, false},
        {"three sweeps", {"IMG_0001.jpg.tmp"}, 3, 3, false},
        {"stays: ten sightings and the message", {"IMG_0001.jpg.tmp"}, -1, 10, true},
        {"a photo with tmp in its name counts itself", {"camtmp01.jpg"}, -1, 10, true},
        // Three in each sweep: the count passes ten in the fourth sweep, which is finished.
        {"several per sweep", {"a.tmp", "b.tmp", "c.tmp"}, -1, 12, true},
        {"gone within a sweep", {"a.tmp", "b.tmp", "c.tmp"}, 2, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir watched;
        WriteFileBytes(watched.file("IMG_0002.jpg"), "photo");
        for (const auto& name : c.temporaries) WriteFileBytes(watched.file(name), "part");
        ScopedRecordingUi ui;
        if (c.message) ui->expectMessage("Camera left tmp files in the watched folder");
        ui->onSleep = [&](int) {
            if (static_cast<int>(ui->sleeps.size()) == c.goneAfterSleeps)
                for (const auto& name : c.temporaries) ::unlink(watched.file(name).c_str());
        };
        WaitForCameraFiles(watched.path());
        EXPECT_EQ(ui->sleeps, std::vector<int>(c.pauses, 100));
    }
}
