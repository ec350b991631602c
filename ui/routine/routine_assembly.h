#pragma once

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "routine_build.h"

// Assembles the routine window's source while the user types, without making the typing wait:
// each change restarts a short pause, after which the source is taken and assembled on a thread
// of its own; the result comes back to the window's thread. Only one assembly runs at a time,
// and a result made from an older source than the newest is never delivered (another follows).
class RoutineAssembly : public QObject {
    Q_OBJECT
public:
    struct Source {
        std::string Name;
        std::string Text;
        std::uint32_t Origin = 0;
    };
    using SourceReader = std::function<Source()>;

    // The pause after the last change before the source is assembled.
    static constexpr int kPauseMilliseconds = 120;

    RoutineAssembly(SourceReader read, QObject* parent);
    ~RoutineAssembly() override;
    RoutineAssembly(const RoutineAssembly&) = delete;
    RoutineAssembly& operator=(const RoutineAssembly&) = delete;

    void setPause(int milliseconds) { pause_.setInterval(milliseconds); }

    // The source has changed: it is assembled after the pause.
    void changed();
    // The routine as the source is now, assembled at once on this thread where the newest
    // result is older, for an action that must not wait for the pause (and delivered too).
    std::shared_ptr<const RoutineBuild> current();
    // The newest result delivered, which may be older than the source; none before the first.
    std::shared_ptr<const RoutineBuild> latest() const { return latest_; }
    bool upToDate() const { return latest_ && latest_->Generation == generation_; }

signals:
    // A result of the source as it is now.
    void built(const std::shared_ptr<const RoutineBuild>& build);
    // The source has changed since the newest result.
    void outdated();
    // The pause after the typing is over: the source is taken and assembled now.
    void pauseEnded();
    // An assembly made on its thread, on its way to this object's (connected queued).
    void made(const std::shared_ptr<const RoutineBuild>& build);

private:
    void start();
    void deliver(const std::shared_ptr<const RoutineBuild>& build);

    SourceReader read_;
    QTimer pause_;
    QThreadPool pool_;
    std::uint64_t generation_ = 1;
    bool running_ = false;
    bool again_ = false;  // the source changed while an assembly ran
    std::shared_ptr<const RoutineBuild> latest_;
};
