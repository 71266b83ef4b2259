// A child creates photos, moves them (on one disk and by copy) and replaces a settings file
// until it is killed at a random moment. After every kill each file exists whole, exactly once
// (the file in hand at the kill may be missing if it was still being created, or be there twice
// if the kill fell between publishing its copy and removing its source), and the next start's
// clean-up removes every temporary and name reservation the child left, and nothing else. The
// names are given by each of the no-replace ways in turn, the reservation included.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "FileSystem.h"
#include "Misc.h"
#include "Paths.h"
#include "PretendFileSystem.h"
#include "RecordingUi.h"
#include "Temporaries.h"
#include "WatchTestSupport.h"

namespace {

constexpr int Trials = 300;
constexpr int LongestRunMicroseconds = 15000;

std::string PhotoName(int i) { return "IMG_" + std::to_string(i) + ".CR2"; }
std::string MovedName(int i) { return "QZX" + std::to_string(i) + ".CR2"; }
// Sizes from 1 byte to about 200 KB, so that kills land inside writes and copies.
std::string PhotoBytes(int i) { return PatternBytes(1 + static_cast<std::size_t>(i * 37 % 13) * 16 * 1024 + i, i + 1); }
std::string SettingsText(int i) { return "Version = " + std::to_string(i) + "\r\n" + std::string(8192, 'x') + "\r\n"; }

// The child: reports each item's number before starting it, then creates, moves, replaces.
[[noreturn]] void Work(const std::string& watched, const std::string& destination, int report) {
    for (int i = 0;; ++i) {
        if (::write(report, &i, sizeof i) != sizeof i) ::_exit(2);
        const std::string photo = JoinPath(watched, PhotoName(i));
        if (!WTTF(UTF8String(PhotoBytes(i)), photo, false)) ::_exit(3);
        const std::string target = JoinPath(destination, MovedName(i));
        if ((i % 2 == 0 ? MoveFileNoReplace(photo, target) : MoveByCopy(photo, target)) != 0) ::_exit(4);
        if (!WTTF(UTF8String(SettingsText(i)), JoinPath(watched, "Config.txt"), true)) ::_exit(5);
    }
}

// The number of the last item the child started, from its reports.
int LastStarted(int report) {
    int last = -1, i = 0;
    while (::read(report, &i, sizeof i) == sizeof i) last = i;
    return last;
}

// A temporary, or a name reservation that a kill left under a file's name: holding the mark, or
// still empty and named by a left note.
bool IsLeftover(const std::string& folder, const std::string& name) {
    if (IsTemporaryName(name)) return true;
    const std::string bytes = ReadFileBytes(JoinPath(folder, name));
    if (bytes == ReservationMark) return true;
    if (!bytes.empty()) return false;
    for (const std::string& entry : AllEntries(folder))
        if (entry.starts_with(ReservationNotePrefix) && ReadFileBytes(JoinPath(folder, entry)) == name) return true;
    return false;
}

std::vector<std::string> Leftovers(const std::string& folder, const std::vector<std::string>& entries) {
    std::vector<std::string> found;
    for (const std::string& name : entries)
        if (IsLeftover(folder, name)) found.push_back(name);
    return found;
}

std::vector<std::string> WithoutLeftovers(const std::string& folder, const std::vector<std::string>& entries) {
    std::vector<std::string> kept;
    for (const std::string& name : entries)
        if (!IsLeftover(folder, name)) kept.push_back(name);
    return kept;
}

}  // namespace

TEST(Interruption, EveryFileSurvivesARandomKillWholeAndOnceAndItsTemporariesGoAtTheNextStart) {
    TempProgramFolder program;
    ScopedRecordingUi ui;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> runFor(0, LongestRunMicroseconds);
    int kills = 0, killsLeavingTemporaries = 0, killsLeavingReservations = 0, killsLeavingTwoCopies = 0, itemsChecked = 0;

    for (int trial = 0; trial < Trials && !::testing::Test::HasFailure(); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const PublishWay way = AllPublishWays[trial % 3];
        PretendFileSystem pretend(way);
        TempDir watched, destination;
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            Work(watched.path(), destination.path(), pipeFds[1]);
        }
        ::close(pipeFds[1]);
        int first = -1;
        ASSERT_EQ(::read(pipeFds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));  // it has begun
        ::usleep(static_cast<useconds_t>(runFor(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, step " << WEXITSTATUS(status);
        ++kills;
        ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        const int last = std::max(first, LastStarted(pipeFds[0]));
        ::close(pipeFds[0]);

        const auto watchedEntries = AllEntries(watched.path());
        const auto destinationEntries = AllEntries(destination.path());
        std::size_t expectedEntries = 0;
        for (int i = 0; i <= last; ++i, ++itemsChecked) {
            SCOPED_TRACE("item " + std::to_string(i) + " of " + std::to_string(last));
            int copies = 0;
            for (const std::string& path : {watched.file(PhotoName(i)), destination.file(MovedName(i))}) {
                if (!Exists(path) || IsLeftover(FolderOfPath(path), NameOfPath(path))) continue;
                ++copies;
                EXPECT_TRUE(ReadFileBytes(path) == PhotoBytes(i)) << path << " is not whole";
            }
            expectedEntries += copies;
            if (i < last) {
                EXPECT_EQ(copies, 1);
            } else {
                EXPECT_LE(copies, 2);
                killsLeavingTwoCopies += copies == 2;
            }
        }
        // Beside the photos only the settings file, whole in one of its versions, and temporaries.
        if (Exists(watched.file("Config.txt")) && !IsLeftover(watched.path(), "Config.txt")) {
            ++expectedEntries;
            const std::string settings = ReadFileBytes(watched.file("Config.txt"));
            bool whole = false;
            for (int i = std::max(0, last - 1); i <= last; ++i) whole = whole || settings == SettingsText(i);
            EXPECT_TRUE(whole) << "Config.txt is torn";
        }
        const auto kept = WithoutLeftovers(watched.path(), watchedEntries);
        const auto keptDestination = WithoutLeftovers(destination.path(), destinationEntries);
        EXPECT_EQ(kept.size() + keptDestination.size(), expectedEntries);

        // The next start.
        const std::size_t left = Leftovers(watched.path(), watchedEntries).size() +
                                 Leftovers(destination.path(), destinationEntries).size();
        killsLeavingTemporaries += left > 0;
        for (const auto& [folder, entries] : {std::pair{watched.path(), watchedEntries}, std::pair{destination.path(), destinationEntries}}) {
            const auto found = Leftovers(folder, entries);
            killsLeavingReservations += std::any_of(found.begin(), found.end(), [](const std::string& n) { return !IsTemporaryName(n); });
        }
        EXPECT_EQ(static_cast<std::size_t>(RemoveStaleTemporaries(watched.path()) +
                                           RemoveStaleTemporaries(destination.path())),
                  left);
        EXPECT_EQ(AllEntries(watched.path()), kept);
        EXPECT_EQ(AllEntries(destination.path()), keptDestination);
    }
    std::cout << "kills: " << kills << ", items checked: " << itemsChecked
              << ", kills that left temporaries: " << killsLeavingTemporaries
              << " (name reservations: " << killsLeavingReservations << ")"
              << ", kills between publishing a copy and removing its source: " << killsLeavingTwoCopies << "\n";
    EXPECT_TRUE(ui->shown.empty());
}
