#pragma once

#include <functional>
#include <string>

// Runs a bash command line with the process it starts (and what that process runs) traced
// system call by system call, so that a test can act at the moment a program is about to make
// one of the calls that change files: kill it there, or pause it while something else happens.
namespace syscall_tracer {

// The calls a tracer counts: those that write, flush, resize, rename, link or remove files.
enum class CallKind { Write, Flush, Resize, Rename, Remove, Other };

struct TracedCall {
    CallKind kind = CallKind::Other;
    long number = 0;  // the system call's number
    int count = 0;    // how many counted calls came before it, from 0
};

enum class Action { Go, Kill };

struct TracedRun {
    bool killed = false;  // killed by the tracer
    int status = -1;      // the exit status, where the command ended by itself
    int calls = 0;        // the counted calls it made
};

// Whether tracing works on this machine (ptrace may be forbidden in a container).
bool Available();

// Runs bash -c commandLine in folder with standard output and error sent to out.txt and
// err.txt there; onCall decides at each counted call whether the program goes on. A call of
// the Other kind is not counted and not shown to onCall.
TracedRun Run(const std::string& commandLine, const std::string& folder,
              const std::function<Action(const TracedCall&)>& onCall);

}  // namespace syscall_tracer
