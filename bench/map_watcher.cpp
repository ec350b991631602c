// Start-up timer: how long a program takes from launch until its top-level window is mapped, and
// until that window has been painted whole for the first time.
//
//   map_watcher [--rounds=N] [--warmup=N] [--timeout=SECONDS] [--goal=LABEL/LABEL=RATIO]
//               LABEL=PROGRAM LABEL=PROGRAM...
//
// The programs are launched in turn, one round after another (warm-up rounds first, which are not
// counted), each on the X display named by DISPLAY. The watcher listens on the root window for
// MapNotify, so the display must have no window manager: then every top-level window is a child
// of the root and its MapNotify reaches the watcher directly, and the figure does not include the
// window manager's own work. The program's window is the first non-override-redirect window
// mapped whose _NET_WM_PID is the launched process. The clock starts in the child just before
// execv; the map time is when the watcher reads the MapNotify, the paint time when the damage
// the X server reports after the map covers every pixel of the window. The program is then
// terminated.
//
// Each later program is compared with each earlier one: the median of the per-round ratios (the
// two starts of a round ran side by side in time, so a busy moment weighs on both) and the ratio
// of the medians. --goal names one such pair and the most its map ratio may be.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Nanoseconds = std::int64_t;

constexpr auto kSettleTime = std::chrono::milliseconds(100);
constexpr auto kExitGrace = std::chrono::seconds(3);
// How long a mapped window may take to be painted whole before its paint counts as missing.
constexpr Nanoseconds kPaintTimeout = 5'000'000'000;

Nanoseconds MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Nanoseconds>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The processor time the running threads of a process have had so far, as the scheduler counts
// it; a thread that has ended is no longer counted.
Nanoseconds CpuTimeOf(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) {
        return 0;
    }
    Nanoseconds total = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string path = tasks + "/" + entry->d_name + "/schedstat";
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            long long onCpu = 0;
            if (std::fscanf(file, "%lld", &onCpu) == 1) {
                total += onCpu;
            }
            std::fclose(file);
        }
    }
    closedir(folder);
    return total;
}

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The part of the screen a window covers, and which of its pixels have been drawn.
class Coverage {
public:
    void Reset(int x, int y, int width, int height) {
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
        drawn_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false);
        left_ = drawn_.size();
    }

    // Marks a rectangle of the screen drawn; true once every pixel of the window is.
    bool Add(int x, int y, int width, int height) {
        const int left = std::max(x, x_);
        const int top = std::max(y, y_);
        const int right = std::min(x + width, x_ + width_);
        const int bottom = std::min(y + height, y_ + height_);
        for (int row = top; row < bottom; ++row) {
            for (int column = left; column < right; ++column) {
                const auto at =
                    static_cast<std::size_t>(row - y_) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(column - x_);
                if (!drawn_[at]) {
                    drawn_[at] = true;
                    --left_;
                }
            }
        }
        return Complete();
    }

    bool Complete() const { return !drawn_.empty() && left_ == 0; }

private:
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<bool> drawn_;
    std::size_t left_ = 0;
};

// One connection to the display, watching the root window for windows being mapped and for
// drawing anywhere on the screen.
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
        WatchDrawing();
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Waits until a window of `pid` is mapped; returns when that was read, or nothing when the
    // deadline passed or the process ended first.
    std::optional<Nanoseconds> WaitForMap(pid_t pid, Nanoseconds deadline) {
        std::optional<Nanoseconds> mappedAt;
        Wait(pid, deadline, [&](const xcb_generic_event_t* event, Nanoseconds readAt) {
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                return false;
            }
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (map->override_redirect != 0 || PidOf(map->window) != pid) {
                return false;
            }
            lastWindow_ = map->window;
            mappedAt = readAt;
            return true;
        });
        return mappedAt;
    }

    // Waits until the window found by the last WaitForMap has had every pixel drawn since its
    // map; returns when the drawing that completed it was read, or nothing when the deadline
    // passed or the process ended first. A window that moves or resizes starts over.
    std::optional<Nanoseconds> WaitForPaint(pid_t pid, Nanoseconds deadline) {
        Coverage coverage;
        ResetCoverage(coverage);
        std::optional<Nanoseconds> paintedAt;
        Wait(pid, deadline, [&](const xcb_generic_event_t* event, Nanoseconds readAt) {
            const int type = event->response_type & 0x7f;
            if (type == damageNotify_) {
                const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                if (coverage.Add(damage->area.x, damage->area.y, damage->area.width,
                                 damage->area.height)) {
                    paintedAt = readAt;
                    return true;
                }
            } else if (type == XCB_CONFIGURE_NOTIFY &&
                       reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window ==
                           lastWindow_) {
                ResetCoverage(coverage);
            }
            return false;
        });
        return paintedAt;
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

    // Makes sure the server has handled everything sent so far, and forgets what it reported.
    void Sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
        }
    }

private:
    // Hands each event to `handle` as it is read, until `handle` says it was the one awaited.
    template <typename Handler>
    void Wait(pid_t pid, Nanoseconds deadline, Handler handle) {
        for (;;) {
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
                if (handle(event.get(), MonotonicNow())) {
                    return;
                }
            }
            if (xcb_connection_has_error(connection_) != 0) {
                throw std::runtime_error("lost the connection to the X display");
            }
            const Nanoseconds left = deadline - MonotonicNow();
            if (left <= 0 || waitpid(pid, nullptr, WNOHANG) != 0) {
                return;
            }
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            const auto sliceMs = static_cast<int>(std::min<Nanoseconds>(left / 1'000'000 + 1, 50));
            poll(&socket, 1, sliceMs);
        }
    }

    // Every drawing on the screen is reported as the rectangle it touched.
    void WatchDrawing() {
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || damage->present == 0) {
            throw std::runtime_error("the X server has no DAMAGE extension");
        }
        XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        if (!version) {
            throw std::runtime_error("cannot use the DAMAGE extension");
        }
        damageNotify_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        xcb_damage_create(connection_, xcb_generate_id(connection_), root_,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }

    void ResetCoverage(Coverage& coverage) {
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
            connection_, xcb_get_geometry(connection_, lastWindow_), nullptr));
        if (geometry) {
            coverage.Reset(geometry->x, geometry->y, geometry->width, geometry->height);
        }
    }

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
    int damageNotify_ = -1;
};

struct Program {
    std::string label;
    std::string path;
    std::string title;
    std::vector<double> mapMs;    // launch to map, one per counted round
    std::vector<double> cpuMs;    // processor time until the map of its threads running then
    std::vector<double> paintMs;  // launch to the first whole paint; NaN where none came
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

struct Start {
    double mapMs = 0;
    double cpuMs = 0;
    double paintMs = 0;
};

// One launch of `program`: milliseconds from execv to its window being mapped and painted.
Start TimeOneStart(Display& display, Program& program, Nanoseconds timeout) {
    Nanoseconds startedAt = 0;
    const pid_t pid = Launch(program.path, startedAt);
    const std::optional<Nanoseconds> mappedAt = display.WaitForMap(pid, startedAt + timeout);
    const Nanoseconds cpu = CpuTimeOf(pid);
    if (!mappedAt) {
        Stop(pid);
        throw std::runtime_error(program.label + " (" + program.path +
                                 ") ended or timed out before mapping a window");
    }
    const std::optional<Nanoseconds> paintedAt =
        display.WaitForPaint(pid, *mappedAt + kPaintTimeout);
    if (program.title.empty()) {
        program.title = display.LastWindowTitle();
    }
    Stop(pid);
    display.Sync();
    std::this_thread::sleep_for(kSettleTime);
    display.Sync();
    const auto since = [startedAt](Nanoseconds at) {
        return static_cast<double>(at - startedAt) / 1e6;
    };
    return {since(*mappedAt), static_cast<double>(cpu) / 1e6,
            paintedAt ? since(*paintedAt) : std::nan("")};
}

std::vector<double> Counted(const std::vector<double>& values) {
    std::vector<double> counted;
    std::copy_if(values.begin(), values.end(), std::back_inserter(counted),
                 [](double value) { return !std::isnan(value); });
    return counted;
}

double Median(std::vector<double> values) {
    values = Counted(values);
    if (values.empty()) {
        return std::nan("");
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Min(const std::vector<double>& values) {
    const std::vector<double> counted = Counted(values);
    return counted.empty() ? std::nan("") : *std::min_element(counted.begin(), counted.end());
}

double Max(const std::vector<double>& values) {
    const std::vector<double> counted = Counted(values);
    return counted.empty() ? std::nan("") : *std::max_element(counted.begin(), counted.end());
}

// Round by round, a / b.
std::vector<double> RoundRatios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        ratios.push_back(a[i] / b[i]);
    }
    return ratios;
}

struct Goal {
    std::string program;
    std::string baseline;
    double ratio = 0;
};

struct Options {
    int rounds = 20;
    int warmup = 2;
    double timeoutSeconds = 30;
    std::optional<Goal> goal;
    std::vector<Program> programs;
};

int Usage(const char* name) {
    std::fprintf(stderr,
                 "usage: %s [--rounds=N] [--warmup=N] [--timeout=SECONDS] "
                 "[--goal=LABEL/LABEL=RATIO] LABEL=PROGRAM LABEL=PROGRAM...\n"
                 "DISPLAY must name a display without a window manager.\n",
                 name);
    return 2;
}

std::optional<Goal> ParseGoal(const std::string& text) {
    const auto slash = text.find('/');
    const auto equals = text.find('=');
    if (slash == std::string::npos || equals == std::string::npos || slash > equals) {
        return std::nullopt;
    }
    return Goal{text.substr(0, slash), text.substr(slash + 1, equals - slash - 1),
                std::stod(text.substr(equals + 1))};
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
            } else if (auto goal = value("--goal=")) {
                options.goal = ParseGoal(*goal);
                if (!options.goal) {
                    return std::nullopt;
                }
            } else if (const auto equals = argument.find('=');
                       equals != std::string::npos && equals > 0 && argument[0] != '-') {
                options.programs.push_back(
                    {argument.substr(0, equals), argument.substr(equals + 1), {}, {}, {}, {}});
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
        "Start-up: launch (execv) to MapNotify of the top-level window, and to the first paint "
        "covering the whole window; %d rounds each after %d warm-up, alternating\n\n",
        options.rounds, options.warmup);
    std::printf("%-10s %-26s %9s %9s %9s %9s %9s %9s %9s %7s\n", "program", "window title",
                "map med", "map min", "map max", "cpu med", "paint med", "paint min", "paint max",
                "painted");
    for (const Program& program : options.programs) {
        std::printf("%-10s %-26s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %3zu/%-3zu\n",
                    program.label.c_str(), ("\"" + program.title + "\"").c_str(),
                    Median(program.mapMs), Min(program.mapMs), Max(program.mapMs),
                    Median(program.cpuMs), Median(program.paintMs), Min(program.paintMs),
                    Max(program.paintMs), Counted(program.paintMs).size(), program.paintMs.size());
    }
    std::printf(
        "(milliseconds; cpu: processor time until the map of the program's threads still "
        "running then)\n");
    std::printf("\n%-24s %22s %17s %22s %22s\n", "ratio", "map: median per round",
                "ratio of medians", "cpu: median per round", "paint: median per round");
    const auto& programs = options.programs;
    for (std::size_t i = 1; i < programs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const Program& a = programs[i];
            const Program& b = programs[j];
            const std::string pair = a.label + "/" + b.label;
            std::printf("%-24s %22.3f %17.3f %22.3f %22.3f\n", pair.c_str(),
                        Median(RoundRatios(a.mapMs, b.mapMs)), Median(a.mapMs) / Median(b.mapMs),
                        Median(RoundRatios(a.cpuMs, b.cpuMs)),
                        Median(RoundRatios(a.paintMs, b.paintMs)));
        }
    }
    if (const auto& goal = options.goal) {
        const auto named = [&programs](const std::string& label) -> const Program* {
            for (const Program& program : programs) {
                if (program.label == label) {
                    return &program;
                }
            }
            return nullptr;
        };
        const Program* program = named(goal->program);
        const Program* baseline = named(goal->baseline);
        if (program != nullptr && baseline != nullptr) {
            const double ratio = Median(RoundRatios(program->mapMs, baseline->mapMs));
            std::printf("\ngoal %s/%s at most %.2f (map, median per round): %.3f, %s\n",
                        goal->program.c_str(), goal->baseline.c_str(), goal->ratio, ratio,
                        ratio <= goal->ratio ? "met" : "NOT met");
        }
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
                const Start start = TimeOneStart(display, program, timeout);
                if (round >= options->warmup) {
                    program.mapMs.push_back(start.mapMs);
                    program.cpuMs.push_back(start.cpuMs);
                    program.paintMs.push_back(start.paintMs);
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
