/*
 * Forks, runs the step in the child and collects the string it returns through a pipe until the
 * child closes its end or the time runs out. The parent reads while the child is still writing, so
 * a long result cannot block on a full pipe. A failed pipe or fork gives the same result as a
 * hang: not ended, no output.
 */
#include "child_process.h"

#include "settings_test_files.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr auto kHangLimit = std::chrono::seconds(20);

// write() may take only part of the text, so it goes on from what is done; an error ends it with
// the rest unsent.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

ChildOutcome RunInChildProcess(const std::function<std::string()>& step, ChildRights rights) {
    int channel[2];
    if (pipe(channel) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return {};
    }
    if (child == 0) {
        close(channel[0]);
        if (rights == ChildRights::BoundByFileModes) {
            GiveUpFileOverrides();
        }
        WriteAll(channel[1], step());
        // Leaves without exit handlers or static destructors, which belong to the test program
        // that was copied by the fork.
        _exit(0);
    }
    // Needed for the end to be seen: read() returns 0 only when no process holds the writing end
    // open.
    close(channel[1]);

    ChildOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    char buffer[256];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd ready{channel[0], POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            // A timeout or an interrupted poll; the time left is worked out again at the top of
            // the loop.
            continue;
        }
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got <= 0) {
            outcome.ended = true;  // the child closed its end: it has finished
            break;
        }
        outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    if (!outcome.ended) {
        kill(child, SIGKILL);
    }
    // Collects the child in both cases, so that no zombie is left behind.
    waitpid(child, nullptr, 0);
    return outcome;
}
