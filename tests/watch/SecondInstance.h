#pragma once
// A second instance's start-up clean-up run while a first one moves a photo by copy, stopped at
// a chosen step of the move's set-aside: the move runs in a child process that waits at each
// step until the test lets it go on.
#include <cerrno>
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
#include "SetAside.h"
#include "Temporaries.h"
#include "WatchTestSupport.h"

enum class Change { None, Appended, SavedOver };
inline const char* const ChangeNames[] = {", unchanged", ", a writer appends while it is set aside",
                                   ", a version saved over the path as it is set aside"};

// The points a second instance may start at: each set-aside step, and where a name is given over
// a reservation (the copy's publication, and the put-back), the reservation still empty or marked.
constexpr int ReservationEmpty = 10, ReservationMarked = 11;
struct SecondInstancePoint {
    int step;
    int occurrence;  // of the step in one move
    const char* name;
};
inline const SecondInstancePoint Points[] = {
    {static_cast<int>(SetAsideStep::PlaceholderMade), 1, "placeholder made"},
    {static_cast<int>(SetAsideStep::NoteWritten), 1, "note written"},
    {static_cast<int>(SetAsideStep::SourceSetAside), 1, "source set aside"},
    {static_cast<int>(SetAsideStep::SourceChecked), 1, "source checked"},
    {static_cast<int>(SetAsideStep::SourceGone), 1, "source gone"},
    {ReservationEmpty, 1, "copy's reservation still empty"},
    {ReservationMarked, 1, "copy's reservation marked"},
    {ReservationEmpty, 2, "put-back's reservation still empty"},
    {ReservationMarked, 2, "put-back's reservation marked"},
};

// The hidden names a move or the clean-up left in a folder.
inline std::vector<std::string> HiddenNames(const std::string& folder) {
    std::vector<std::string> hidden;
    for (const std::string& name : AllEntries(folder))
        if (name.starts_with(".")) hidden.push_back(name);
    return hidden;
}

// A move by copy in a child process that stops at each set-aside step until the parent lets it
// go on, the way a second instance sees a running one.
class SteppedMove {
public:
    SteppedMove(const std::string& source, const std::string& target, std::function<void(SetAsideStep)> inChild) {
        int steps[2], go[2];
        if (::pipe(steps) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(steps[0]);
            ::close(go[1]);
            const auto report = [&](int n) {
                char c;
                if (::write(steps[1], &n, sizeof n) != sizeof n || ::read(go[0], &c, 1) != 1) ::_exit(100);
            };
            FileSystemTestHooks::DuringSetAside([&](SetAsideStep step) {
                if (inChild) inChild(step);
                report(static_cast<int>(step));
            });
            FileSystemTestHooks::DuringReservation([&](bool marked) { report(marked ? ReservationMarked : ReservationEmpty); });
            ::_exit(MoveByCopy(source, target));
        }
        ::close(steps[1]);
        ::close(go[0]);
        steps_ = steps[0];
        go_ = go[1];
        next();
    }
    ~SteppedMove() { result(); }

    // The step the child waits at; -1 once it has ended.
    int at() const { return at_; }
    // Lets the child go on to its next step or its end.
    void advance() {
        const char c = 'g';
        if (at_ >= 0 && ::write(go_, &c, 1) == 1) next();
    }
    // Lets the child run to its end; the move's result.
    int result() {
        while (at_ >= 0) advance();
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            result_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            ::close(steps_);
            ::close(go_);
            pid_ = -1;
        }
        return result_;
    }

private:
    void next() {
        int n = -1;
        at_ = ::read(steps_, &n, sizeof n) == sizeof n ? n : -1;
    }
    pid_t pid_ = -1;
    int steps_ = -1, go_ = -1, at_ = -1, result_ = -1;
};


// Instance A moves a photo from `from` to `to`, its source changed meanwhile as given; instance B
// cleans both folders up when A is at the point. B takes none of A's names; were it to get past
// its checks, A is let on through the rename that follows, as a real race would have it. The
// photo (the changed version, where it changed) ends whole in the source or the destination.
// False when A never reached the point.
inline bool RaceACleanUpAgainstAMove(const std::string& from, const std::string& to, const SecondInstancePoint& point,
                                     Change change) {
    const bool changed = change != Change::None;
    const std::string source = JoinPath(from, "IMG_0001.CR2");
    const std::string target = JoinPath(to, "QZX0012345_1.CR2");
    const std::string bytes = PatternBytes(300 * 1024 + 7, 3);
    WriteSettledFile(source, bytes);
    const int writer = change == Change::Appended ? ::open(source.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    SteppedMove a(source, target, [&](SetAsideStep step) {
        if (writer >= 0 && step == SetAsideStep::SourceSetAside && ::write(writer, " and more", 9) != 9) ::_exit(101);
        // Saved by temp and rename: the set-aside is then a file the move does not hold.
        if (change == Change::SavedOver && step == SetAsideStep::PlaceholderMade) {
            WriteSettledFile(source + ".new", bytes + " and more");
            if (::rename((source + ".new").c_str(), source.c_str()) != 0) ::_exit(102);
        }
    });
    for (int seen = 0; a.at() >= 0;) {
        if (a.at() == point.step && ++seen == point.occurrence) break;
        a.advance();
    }
    if (a.at() != point.step) {
        a.result();
        if (writer >= 0) ::close(writer);
        return false;
    }

    int gotPastChecks = 0;
    TemporariesTestHooks::BeforeLeftoverGoes([&](const std::string&) {
        ++gotPastChecks;
        // A gets past the rename that follows the step B checked.
        do a.advance();
        while (a.at() >= 0 && a.at() < static_cast<int>(SetAsideStep::SourceSetAside));
    });
    const int taken = RemoveStaleTemporaries(from) + RemoveStaleTemporaries(to);
    TemporariesTestHooks::BeforeLeftoverGoes(nullptr);
    const int result = a.result();
    if (writer >= 0) ::close(writer);

    EXPECT_EQ(taken, 0);
    EXPECT_EQ(gotPastChecks, 0);
    if (changed) {
        EXPECT_EQ(result, EBUSY);
        EXPECT_TRUE(ReadFileBytes(source) == bytes + " and more");
        EXPECT_EQ(AllEntries(to), std::vector<std::string>{});
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(ReadFileBytes(target) == bytes);
        EXPECT_EQ(AllEntries(from), std::vector<std::string>{});
    }
    EXPECT_EQ(HiddenNames(from), std::vector<std::string>{});
    EXPECT_EQ(HiddenNames(to), std::vector<std::string>{});
    return true;
}
