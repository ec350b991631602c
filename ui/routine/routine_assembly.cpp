#include "routine_assembly.h"

RoutineAssembly::RoutineAssembly(SourceReader read, QObject* parent)
    : QObject(parent), read_(std::move(read)) {
    pool_.setMaxThreadCount(1);
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMilliseconds);
    connect(this, &RoutineAssembly::made, this, &RoutineAssembly::deliver, Qt::QueuedConnection);
    connect(&pause_, &QTimer::timeout, this, [this] {
        emit pauseEnded();
        start();
    });
}

RoutineAssembly::~RoutineAssembly() {
    // The assembly that runs refers to nothing of ours but the result it posts, which goes
    // with this object.
    pool_.waitForDone();
}

void RoutineAssembly::changed() {
    const bool wasUpToDate = upToDate();
    ++generation_;
    pause_.start();
    if (wasUpToDate) {
        emit outdated();
    }
}

void RoutineAssembly::start() {
    if (running_) {
        again_ = true;
        return;
    }
    running_ = true;
    again_ = false;
    Source source = read_();
    const std::uint64_t generation = generation_;
    pool_.start([this, source = std::move(source), generation]() mutable {
        emit made(BuildRoutine(std::move(source.Name), std::move(source.Text), source.Origin,
                               generation));
    });
}

void RoutineAssembly::deliver(const std::shared_ptr<const RoutineBuild>& build) {
    running_ = false;
    if (build->Generation == generation_ && (!latest_ || latest_->Generation < build->Generation)) {
        latest_ = build;
        emit built(latest_);
    }
    if (again_ || (!upToDate() && !pause_.isActive())) {
        start();
    }
}

std::shared_ptr<const RoutineBuild> RoutineAssembly::current() {
    if (upToDate()) {
        return latest_;
    }
    Source source = read_();
    pause_.stop();
    again_ = false;
    latest_ =
        BuildRoutine(std::move(source.Name), std::move(source.Text), source.Origin, generation_);
    emit built(latest_);
    return latest_;
}
