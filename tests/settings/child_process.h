#pragma once

#include <functional>
#include <string>

// Runs a step of a test in a child process, so that a step that hangs shows as a failure
// instead of stopping the whole test program.

enum class ChildRights {
    AsThisProcess,
    // Bound by files' and folders' modes even when the tests run as root: the child gives up
    // root's power to override them.
    BoundByFileModes,
};

struct ChildOutcome {
    bool ended = false;  // false: still running after the time limit, and killed
    std::string output;  // what the step returned
};

// The time limit is far beyond what any step takes, even under sanitizers on a loaded machine:
// it tells a hang from a step that ends, and measures no speed.
ChildOutcome RunInChildProcess(const std::function<std::string()>& step,
                               ChildRights rights = ChildRights::AsThisProcess);
