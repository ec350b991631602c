// Start-up timer: how long a program takes from launch until its top-level window is mapped.
//
//   map_watcher [--rounds=N] [--warmup=N] [--timeout=SECONDS] LABEL=PROGRAM LABEL=PROGRAM...
//
// The first program is the baseline. The programs are launched in turn (warm-up rounds first,
// which are not counted), each on the X display named by DISPLAY. The watcher listens on the root
// window for MapNotify, so the display must have no window manager: then every top-level window
// is a child of the root and its MapNotify reaches the watcher directly, and the figure does not
// include the window manager's own work. The program's window is the first non-override-redirect
// window mapped whose _NET_WM_PID is the launched process. The clock starts in the child just
// before execv and stops when the watcher reads the MapNotify; the program is then terminated.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Nanoseconds = std::int64_t;

constexpr double kGoalRatio = 1.25;
constexpr auto kSettleTime = std::chrono::milliseconds(100);
constexpr auto kExitGrace = std::chrono::seconds(3);

Nanoseconds MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Nanoseconds>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// One connection to the display, watching the root window for windows being mapped.
class Display {
public:
    Display() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            xcb_disconnect(connection_);
            throw std::runtime_error("cannot connect to the X display (is DISPLAY set?)");
        }
        // The launched programs must not inherit this connection.
        fcntl(xcb_get_file_descriptor(connection_), F_SETFD, FD_CLOEXEC);

        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        XcbReply<xcb_generic_error_t> error(xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask)));
        if (error) {
            throw std::runtime_error("cannot watch the root window");
        }
        netWmPid_ = Atom("_NET_WM_PID");
        netWmName_ = Atom("_NET_WM_NAME");
        utf8String_ = Atom("UTF8_STRING");
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Waits until a window of `pid` is mapped; returns when that was read, or nothing when the
    // deadline passed or the process ended first.
    std::optional<Nanoseconds> WaitForMap(pid_t pid, Nanoseconds deadline) {
        for (;;) {
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
                const Nanoseconds readAt = MonotonicNow();
                if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                    continue;
                }
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
                if (map->override_redirect == 0 && PidOf(map->window) == pid) {
                    lastWindow_ = map->window;
                    return readAt;
                }
            }
            if (xcb_connection_has_error(connection_) != 0) {
                throw std::runtime_error("lost the connection to the X display");
            }
            const Nanoseconds left = deadline - MonotonicNow();
            if (left <= 0 || waitpid(pid, nullptr, WNOHANG) != 0) {
                return std::nullopt;
            }
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            const auto sliceMs = static_cast<int>(std::min<Nanoseconds>(left / 1'000'000 + 1, 50));
            poll(&socket, 1, sliceMs);
        }
    }

    // The title of the window found by the last successful WaitForMap.
    std::string LastWindowTitle() {
        auto cookie =
            xcb_get_property(connection_, 0, lastWindow_, netWmName_, utf8String_, 0, 256);
        XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_, cookie, nullptr));
        if (!reply || reply->format != 8) {
            return {};
        }
        return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }

    // Makes sure the server has handled everything sent so far.
    void Sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_atom_t Atom(const char* name) {
        auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr));
        if (!reply) {
            throw std::runtime_error(std::string("cannot intern atom ") + name);
        }
        return reply->atom;
    }

    pid_t PidOf(xcb_window_t window) {
        auto cookie = xcb_get_property(connection_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1);
        XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_, cookie, nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) {
            return 0;
        }
        std::uint32_t pid = 0;
        std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
        return static_cast<pid_t>(pid);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_window_t lastWindow_ = 0;
    xcb_atom_t netWmPid_ = 0;
    xcb_atom_t netWmName_ = 0;
    xcb_atom_t utf8String_ = 0;
};

struct Program {
    std::string label;
    std::string path;
    std::string title;
    std::vector<double> milliseconds;
};

// Starts `path`; the child reads the clock just before execv and sends it back through a pipe.
pid_t Launch(const std::string& path, Nanoseconds& startedAt) {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        close(channel[0]);
        const Nanoseconds now = MonotonicNow();
        if (write(channel[1], &now, sizeof now) != static_cast<ssize_t>(sizeof now)) {
            _exit(126);
        }
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execv(path.c_str(), argv);
        _exit(127);
    }
    close(channel[1]);
    ssize_t got = 0;
    do {
        got = read(channel[0], &startedAt, sizeof startedAt);
    } while (got < 0 && errno == EINTR);
    close(channel[0]);
    if (got != static_cast<ssize_t>(sizeof startedAt)) {
        throw std::runtime_error("lost the start time of " + path);
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    const auto giveUp = std::chrono::steady_clock::now() + kExitGrace;
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// One launch of `program`: milliseconds from execv to its window being mapped.
double TimeOneStart(Display& display, Program& program, Nanoseconds timeout) {
    Nanoseconds startedAt = 0;
    const pid_t pid = Launch(program.path, startedAt);
    const std::optional<Nanoseconds> mappedAt = display.WaitForMap(pid, startedAt + timeout);
    if (!mappedAt) {
        Stop(pid);
        throw std::runtime_error(program.label + " (" + program.path +
                                 ") ended or timed out before mapping a window");
    }
    if (program.title.empty()) {
        program.title = display.LastWindowTitle();
    }
    Stop(pid);
    display.Sync();
    std::this_thread::sleep_for(kSettleTime);
    return static_cast<double>(*mappedAt - startedAt) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Mean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

struct Options {
    int rounds = 20;
    int warmup = 2;
    double timeoutSeconds = 30;
    std::vector<Program> programs;
};

int Usage(const char* name) {
    std::fprintf(stderr,
                 "usage: %s [--rounds=N] [--warmup=N] [--timeout=SECONDS] "
                 "LABEL=PROGRAM LABEL=PROGRAM...\n"
                 "The first program is the baseline; DISPLAY must name a display without a "
                 "window manager.\n",
                 name);
    return 2;
}

std::optional<Options> ParseOptions(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&argument](const char* prefix) -> std::optional<std::string> {
            const std::string text = prefix;
            if (argument.rfind(text, 0) != 0) {
                return std::nullopt;
            }
            return argument.substr(text.size());
        };
        try {
            if (auto rounds = value("--rounds=")) {
                options.rounds = std::stoi(*rounds);
            } else if (auto warmup = value("--warmup=")) {
                options.warmup = std::stoi(*warmup);
            } else if (auto timeout = value("--timeout=")) {
                options.timeoutSeconds = std::stod(*timeout);
            } else if (const auto equals = argument.find('=');
                       equals != std::string::npos && equals > 0 && argument[0] != '-') {
                options.programs.push_back(
                    {argument.substr(0, equals), argument.substr(equals + 1), {}, {}});
            } else {
                return std::nullopt;
            }
        } catch (const std::logic_error&) {
            return std::nullopt;
        }
    }
    if (options.programs.size() < 2 || options.rounds < 1 || options.warmup < 0 ||
        options.timeoutSeconds <= 0) {
        return std::nullopt;
    }
    return options;
}

void PrintTable(const Options& options) {
    std::printf(
        "Start-up: launch (execv) to MapNotify of the top-level window; %d rounds each "
        "after %d warm-up, alternating\n\n",
        options.rounds, options.warmup);
    std::printf("%-10s %-26s %10s %10s %10s %10s\n", "program", "window title", "median ms",
                "mean ms", "min ms", "max ms");
    for (const Program& program : options.programs) {
        const auto& ms = program.milliseconds;
        std::printf("%-10s %-26s %10.1f %10.1f %10.1f %10.1f\n", program.label.c_str(),
                    ("\"" + program.title + "\"").c_str(), Median(ms), Mean(ms),
                    *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()));
    }
    std::printf("\n");
    const Program& baseline = options.programs.front();
    for (std::size_t i = 1; i < options.programs.size(); ++i) {
        const Program& program = options.programs[i];
        const double ratio = Median(program.milliseconds) / Median(baseline.milliseconds);
        const double minRatio =
            *std::min_element(program.milliseconds.begin(), program.milliseconds.end()) /
            *std::min_element(baseline.milliseconds.begin(), baseline.milliseconds.end());
        std::printf("ratio %s/%s: %.2f by median, %.2f by min (goal: at most %.2f, %s)\n",
                    program.label.c_str(), baseline.label.c_str(), ratio, minRatio, kGoalRatio,
                    ratio <= kGoalRatio ? "met" : "NOT met");
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        return Usage(argv[0]);
    }
    const auto timeout = static_cast<Nanoseconds>(options->timeoutSeconds * 1e9);
    try {
        Display display;
        for (int round = 0; round < options->warmup + options->rounds; ++round) {
            for (Program& program : options->programs) {
                const double ms = TimeOneStart(display, program, timeout);
                if (round >= options->warmup) {
                    program.milliseconds.push_back(ms);
                }
            }
        }
        PrintTable(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "map_watcher: %s\n", error.what());
        return 1;
    }
    return 0;
}
