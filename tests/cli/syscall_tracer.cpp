#include "syscall_tracer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace syscall_tracer {

namespace {

#if defined(__x86_64__)
constexpr bool kSupported = true;

long CallNumber(pid_t process) {
    user_regs_struct registers{};
    if (ptrace(PTRACE_GETREGS, process, nullptr, &registers) != 0) {
        return -1;
    }
    return static_cast<long>(registers.orig_rax);
}
#else
constexpr bool kSupported = false;

long CallNumber(pid_t) {
    return -1;
}
#endif

CallKind KindOf(long number) {
    switch (number) {
#if defined(__x86_64__)
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_pwritev:
        case SYS_copy_file_range:
        case SYS_sendfile:
            return CallKind::Write;
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_sync_file_range:
            return CallKind::Flush;
        case SYS_ftruncate:
        case SYS_fallocate:
            return CallKind::Resize;
        case SYS_rename:
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_link:
        case SYS_linkat:
            return CallKind::Rename;
        case SYS_unlink:
        case SYS_unlinkat:
            return CallKind::Remove;
#endif
        default:
            return CallKind::Other;
    }
}

constexpr int kOptions = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEFORK |
                         PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC;

}  // namespace

bool Available() {
    if (!kSupported) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        _exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TracedRun Run(const std::string& commandLine, const std::string& folder,
              const std::function<Action(const TracedCall&)>& onCall) {
    TracedRun run;
    const pid_t child = fork();
    if (child < 0) {
        return run;
    }
    if (child == 0) {
        setpgid(0, 0);
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(126);
        }
        // LeakSanitizer cannot work in a traced process: the sanitizer build leaves leaks to the
        // runs that are not traced.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        const std::string options =
            std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execl("/bin/bash", "bash", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr, kOptions);
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    // Each traced process stops twice a call, at its entry and at its exit.
    std::set<pid_t> inCall;
    // Until every traced process has ended and been reaped: a process that is gone but not
    // reaped would still count as running to what the test looks at next.
    for (;;) {
        const pid_t process = waitpid(-1, &status, __WALL);
        if (process < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            inCall.erase(process);
            if (process == child) {
                if (WIFEXITED(status)) {
                    run.status = WEXITSTATUS(status);
                }
            }
            continue;
        }
        if (!WIFSTOPPED(status)) {
            continue;
        }
        const int signal = WSTOPSIG(status);
        const int event = status >> 16;
        int deliver = 0;
        if (signal == (SIGTRAP | 0x80)) {
            if (inCall.erase(process) == 0) {
                inCall.insert(process);
                const long number = CallNumber(process);
                const CallKind kind = KindOf(number);
                if (kind != CallKind::Other) {
                    const TracedCall call{kind, number, run.calls++};
                    if (onCall(call) == Action::Kill) {
                        // The whole group: bash and what it started.
                        run.killed = true;
                        kill(-child, SIGKILL);
                        kill(process, SIGKILL);
                    }
                }
            }
        } else if (signal == SIGTRAP && event != 0) {
            // A new process started (traced from its first stop on), or another program run.
        } else if (signal == SIGSTOP && event == 0) {
            // A new process's first stop: it is traced from here on.
        } else {
            deliver = signal;
        }
        ptrace(PTRACE_SYSCALL, process, nullptr, deliver);
    }
    return run;
}

}  // namespace syscall_tracer
