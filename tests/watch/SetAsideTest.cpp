// A cross-device move's source set aside while it is checked and deleted, against a second
// instance's start-up clean-up run at each step, a kill while the source is put back, and a kill
// right after a file took its name over a reservation. The photo is whole under its own name or
// the destination's every time, and a changed version is never lost.
#include <cerrno>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "FileSystem.h"
#include "Paths.h"
#include "PretendFileSystem.h"
#include "RecordingUi.h"
#include "SecondInstance.h"
#include "SetAside.h"
#include "Temporaries.h"
#include "WatchTestSupport.h"

using Names = std::vector<std::string>;

// Instance B starts while instance A sets a source aside. Whatever step A is at, B's clean-up
// takes none of A's names; were it to get past its checks, A would be let on through the
// rename of the source onto the name B checked, as a real race would have it. The photo is whole
// in the source or the destination every time, and a version changed meanwhile stays.
TEST(SetAside, ASecondInstancesCleanUpAtEachStepTakesNothingAndThePhotoStaysWhole) {
    ScopedRecordingUi ui;
    TempProgramFolder program;
    int runs = 0;
    for (const PublishWay way : AllPublishWays) {
        for (const auto& point : Points) {
            for (const Change change : {Change::None, Change::Appended, Change::SavedOver}) {
                SCOPED_TRACE(std::string(WayName(way)) + ", B starts at: " + point.name + ChangeNames[static_cast<int>(change)]);
                // Only the reservation way reserves names; only a changed source is put back.
                if (point.step >= ReservationEmpty && (way != PublishWay::Reservation || (point.occurrence == 2 && change == Change::None)))
                    continue;
                PretendFileSystem pretend(way);
                TempDir from, to;
                EXPECT_TRUE(RaceACleanUpAgainstAMove(from.path(), to.path(), point, change));
                ++runs;
            }
        }
    }
    EXPECT_EQ(runs, 3 * 5 * 3 + 3 * 2 + 2 * 2);
    EXPECT_TRUE(LogTexts().empty());
}

// A station whose locks do not reach this one (a share mounted without them) may take the set-aside
// away: the published copy is then the only one left, and it stays.
TEST(SetAside, ASetAsideTakenAwayLeavesThePublishedCopy) {
    TempDir from, to;
    const std::string source = from.file("IMG_0001.CR2");
    WriteSettledFile(source, "photo");
    FileSystemTestHooks::DuringSetAside([&](SetAsideStep step) {
        if (step != SetAsideStep::SourceSetAside) return;
        for (const std::string& name : AllEntries(from.path())) {
            if (name.starts_with(SetAsidePrefix)) {
                ASSERT_EQ(::unlink(from.file(name).c_str()), 0);
            }
        }
    });
    EXPECT_EQ(MoveByCopy(source, to.file("QZX0012345_1.CR2")), 0);
    FileSystemTestHooks::DuringSetAside(nullptr);
    EXPECT_EQ(ReadFileBytes(to.file("QZX0012345_1.CR2")), "photo");
    EXPECT_EQ(AllEntries(from.path()), Names{});
}

// A move of an unchanged photo killed at each step of its set-aside: after the next start's
// clean-up nothing hidden is left, and the photo is whole in the destination, and still in the
// source where the kill came before the source reached its placeholder.
TEST(SetAside, AKillAtEachStepLeavesThePhotoWholeAndNothingHiddenAfterTheNextStart) {
    const struct {
        SetAsideStep killAt;
        const char* label;
        bool sourceStays;
    } kills[] = {
        {SetAsideStep::PlaceholderMade, "placeholder made", true},
        {SetAsideStep::NoteWritten, "note written", true},
        {SetAsideStep::SourceSetAside, "source set aside", false},
        {SetAsideStep::SourceChecked, "source checked", false},
        {SetAsideStep::SourceGone, "source gone", false},
    };
    for (const auto& k : kills) {
        SCOPED_TRACE(k.label);
        TempProgramFolder program;
        TempDir from, to;
        const std::string source = from.file("IMG_0001.CR2");
        const std::string target = to.file("QZX0012345_1.CR2");
        const std::string bytes = PatternBytes(100 * 1024 + 1, 4);
        WriteSettledFile(source, bytes);
        ASSERT_TRUE(KilledDuring([&] {
            FileSystemTestHooks::DuringSetAside([&](SetAsideStep step) {
                if (step == k.killAt) ::raise(SIGKILL);
            });
            MoveByCopy(source, target);
        }));

        EXPECT_GT(RemoveStaleTemporaries(from.path()), 0);
        EXPECT_TRUE(ReadFileBytes(target) == bytes);
        EXPECT_EQ(AllEntries(from.path()), k.sourceStays ? Names{"IMG_0001.CR2"} : Names{});
        if (k.sourceStays) {
            EXPECT_TRUE(ReadFileBytes(source) == bytes);
        }
        EXPECT_TRUE(LogTexts().empty());
    }
}

// A put-back that can give neither the source's name nor a kept name (its folder was made
// read-only meanwhile) leaves the set-aside with its note, and the published copy: the next
// start's clean-up says where it is, and gives it its name back once it can.
TEST(SetAside, APutBackThatCanGiveNoNameLeavesTheSetAsideAndTheCopyForTheNextStart) {
    TempProgramFolder program;
    TempDir from, to;
    const std::string source = from.file("IMG_0001.CR2");
    const std::string target = to.file("QZX0012345_1.CR2");
    WriteSettledFile(source, "version 1");
    const int writer = ::open(source.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    FileSystemTestHooks::DuringSetAside([&](SetAsideStep step) {
        if (step != SetAsideStep::SourceChecked) return;
        ASSERT_EQ(::write(writer, " and more", 9), 9);
        ASSERT_EQ(::chmod(from.path().c_str(), 0555), 0);
    });
    std::string kept;
    {
        PermissionBitsHold hold;
        EXPECT_EQ(MoveByCopy(source, target, &kept), EBUSY);
        FileSystemTestHooks::DuringSetAside(nullptr);
        ::close(writer);
        ASSERT_EQ(HiddenNames(from.path()).size(), 2u);
        EXPECT_EQ(kept, from.file(HiddenNames(from.path())[0]));
        EXPECT_TRUE(NameOfPath(kept).starts_with(SetAsidePrefix)) << kept;
        EXPECT_EQ(ReadFileBytes(kept), "version 1 and more");
        EXPECT_EQ(ReadFileBytes(target), "version 1");

        Names shown;  // lines the operator is to be shown
        EXPECT_EQ(RemoveStaleTemporaries(from.path(), &shown), 0);
        EXPECT_EQ(LogTexts(), Names{"The source of an interrupted move is still at " + kept + " (it was " + source + ")"});
        EXPECT_EQ(shown, LogTexts());
    }
    ASSERT_EQ(::chmod(from.path().c_str(), 0755), 0);
    // Both names taken: a new version under the source's, a stranger under the kept one. The
    // note stays with the set-aside, so the source's name is still known.
    WriteSettledFile(source, "version 2");
    const std::string keptName = from.file(std::string(KeptPrefix) + NameOfPath(kept).substr(SetAsidePrefix.size()));
    WriteSettledFile(keptName, "stranger");
    EXPECT_EQ(RemoveStaleTemporaries(from.path()), 0);
    EXPECT_EQ(HiddenNames(from.path()).size(), 3u);
    ASSERT_EQ(::unlink(keptName.c_str()), 0);
    EXPECT_EQ(RemoveStaleTemporaries(from.path()), 2);
    EXPECT_EQ(AllEntries(from.path()), (Names{NameOfPath(keptName), "IMG_0001.CR2"}));
    EXPECT_EQ(ReadFileBytes(keptName), "version 1 and more");
    EXPECT_EQ(ReadFileBytes(source), "version 2");
    EXPECT_EQ(LogTexts().back(), "The source of an interrupted move is kept as " + keptName + " (it was " + source + ")");
}

// Leftovers as a killed move of an earlier run may leave them, and what the clean-up makes of
// each: only a set-aside that holds its published copy's bytes, or an empty one the source never
// reached, goes; any other gets a name in its own folder and never one outside it, and a hidden
// one is for the operator to be shown as well.
TEST(SetAside, TheCleanUpSettlesEachKindOfLeftSetAside) {
    enum class Said { Nothing, Back, Kept };  // what the log says
    const struct {
        const char* label;
        std::string content;
        std::string note;        // empty: no note
        const char* sourceThere; // already under the source's name, or nothing
        Names after;             // the folder afterwards, besides "published" in its own folder
        Said log;
    } cases[] = {
        {"same bytes as its copy", "photo", "IMG_0001.CR2", nullptr, {}, Said::Nothing},
        {"changed, its name free", "photo and more", "IMG_0001.CR2", nullptr, {"IMG_0001.CR2"}, Said::Back},
        {"changed, its name taken", "photo and more", "IMG_0001.CR2", "other", {".quenwick-kept-AbC123", "IMG_0001.CR2"}, Said::Kept},
        {"empty, its source still there", "", "IMG_0001.CR2", "photo", {"IMG_0001.CR2"}, Said::Nothing},
        {"empty, without a note", "", "", nullptr, {}, Said::Nothing},
        {"without a note", "photo and more", "", nullptr, {".quenwick-kept-AbC123"}, Said::Kept},
        {"its note names a path", "photo and more", "../IMG_0001.CR2", nullptr, {".quenwick-kept-AbC123"}, Said::Kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempProgramFolder program;
        TempDir outer;
        const std::string dir = outer.file("DCIM");
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        const std::string copy = outer.file("published");
        WriteSettledFile(copy, "photo");
        WriteSettledFile(JoinPath(dir, ".quenwick-aside-AbC123"), c.content);
        if (!c.note.empty()) WriteSettledFile(JoinPath(dir, ".quenwick-from-AbC123"), c.note + '\0' + copy);
        if (c.sourceThere) WriteSettledFile(JoinPath(dir, "IMG_0001.CR2"), c.sourceThere);

        Names shown;  // lines the operator is to be shown
        RemoveStaleTemporaries(dir, &shown);

        EXPECT_EQ(AllEntries(dir), c.after);
        EXPECT_EQ(AllEntries(outer.path()), (Names{"DCIM", "published"}));
        for (const std::string& name : c.after) {
            if (name != "IMG_0001.CR2" || !c.sourceThere) {
                EXPECT_EQ(ReadFileBytes(JoinPath(dir, name)), c.content);
            }
        }
        Names log;
        const std::string was = c.note == "IMG_0001.CR2" ? " (it was " + JoinPath(dir, "IMG_0001.CR2") + ")" : "";
        if (c.log == Said::Back) log = {"The source of an interrupted move is back at " + JoinPath(dir, "IMG_0001.CR2")};
        if (c.log == Said::Kept)
            log = {"The source of an interrupted move is kept as " + JoinPath(dir, ".quenwick-kept-AbC123") + was};
        EXPECT_EQ(LogTexts(), log);
        // Only a source left under a hidden name is shown too.
        EXPECT_EQ(shown, c.log == Said::Kept ? log : Names{});
    }
}

// A writer appends to the photo while it is set aside, and the move is killed while putting it
// back. The next start's clean-up gives the changed version its name back, or, where a version
// saved over the path took that name meanwhile, keeps it under a hidden name that the log gives.
TEST(SetAside, AKillWhilePuttingAChangedSourceBackLosesNothingAfterTheNextStart) {
    ScopedRecordingUi ui;
    const struct {
        const char* label;
        PublishWay way;
        int killAt;  // 0: as the put-back starts; 1, 2: its reservation still empty, marked
    } kills[] = {
        {"as the put-back starts", PublishWay::RefusingRename, 0},
        {"as the put-back starts, by hard link", PublishWay::HardLink, 0},
        {"as the put-back starts, by reservation", PublishWay::Reservation, 0},
        {"reservation still empty", PublishWay::Reservation, 1},
        {"reservation marked", PublishWay::Reservation, 2},
    };
    for (const auto& k : kills) {
        for (const bool savedOver : {false, true}) {
            SCOPED_TRACE(std::string(k.label) + (savedOver ? ", a new version saved over the path" : ", the name free"));
            TempProgramFolder program;
            PretendFileSystem pretend(k.way);
            TempDir from, to;
            const std::string source = from.file("IMG_0001.CR2");
            const std::string target = to.file("QZX0012345_1.CR2");
            WriteSettledFile(source, "version 1");
            ASSERT_TRUE(KilledDuring([&] {
                const int writer = ::open(source.c_str(), O_WRONLY | O_APPEND);
                bool puttingBack = false;
                FileSystemTestHooks::DuringSetAside([&](SetAsideStep step) {
                    if (step == SetAsideStep::SourceSetAside) {
                        if (::write(writer, " and more", 9) != 9) ::_exit(101);
                        if (savedOver) WriteSettledFile(source, "version 2");
                    }
                    if (step != SetAsideStep::SourceChecked) return;
                    puttingBack = true;
                    if (k.killAt == 0) ::raise(SIGKILL);
                });
                FileSystemTestHooks::DuringReservation([&](bool marked) {
                    if (puttingBack && k.killAt == (marked ? 2 : 1)) ::raise(SIGKILL);
                });
                MoveByCopy(source, target);
            }));

            // The next start.
            RemoveStaleTemporaries(from.path());
            RemoveStaleTemporaries(to.path());
            EXPECT_EQ(ReadFileBytes(target), "version 1");  // the published copy of the first version
            EXPECT_EQ(ReadFileBytes(source), savedOver ? "version 2" : "version 1 and more");
            if (!savedOver) {
                EXPECT_EQ(AllEntries(from.path()), Names{"IMG_0001.CR2"});
                EXPECT_EQ(LogTexts(), Names{"The source of an interrupted move is back at " + source});
                continue;
            }
            const Names hidden = HiddenNames(from.path());
            ASSERT_EQ(hidden.size(), 1u);
            EXPECT_TRUE(hidden[0].starts_with(KeptPrefix)) << hidden[0];
            EXPECT_EQ(ReadFileBytes(from.file(hidden[0])), "version 1 and more");
            EXPECT_EQ(LogTexts(), Names{"The source of an interrupted move is kept as " + from.file(hidden[0]) +
                                        " (it was " + source + ")"});
            // A kept file is never taken by a later clean-up.
            EXPECT_EQ(RemoveStaleTemporaries(from.path()), 0);
            EXPECT_EQ(HiddenNames(from.path()), hidden);
        }
    }
}

// Where a name is given over a reservation, a kill right after the file took the name leaves it
// there at the next start, empty or not: no note of the reservation is left to name it.
TEST(SetAside, AFileThatTookItsNameOverAReservationStaysAfterAKill) {
    for (const std::string bytes : {"", "photo"}) {
        SCOPED_TRACE(bytes.empty() ? "an empty file" : "a file of five bytes");
        PretendFileSystem pretend(PublishWay::Reservation);
        TempDir dir;
        WriteSettledFile(dir.file("IMG_0001.JPG"), bytes);
        ASSERT_TRUE(KilledDuring([&] {
            FileSystemTestHooks::AfterRenameOverReservation([] { ::raise(SIGKILL); });
            MoveFileNoReplace(dir.file("IMG_0001.JPG"), dir.file("QZX0012345.JPG"));
        }));

        RemoveStaleTemporaries(dir.path());
        EXPECT_EQ(AllEntries(dir.path()), Names{"QZX0012345.JPG"});
        EXPECT_EQ(ReadFileBytes(dir.file("QZX0012345.JPG")), bytes);
    }
}
