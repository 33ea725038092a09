#include "engine/RoutineScheduler.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/Behaviour.h"
#include "engine/FrameClock.h"
#include "engine/GuardedCall.h"
#include "engine/Node.h"

namespace engine {
namespace {
// Frame steps add up in floating point: fifteen steps of 1/60 s fall short of 0.25 s by a rounding
// error. Due times within a microsecond count as reached, so that error does not cost a frame.
constexpr double kTimeSlack = 1e-6;
// Instance ids start at 1, so no entry matches a null host.
uint64_t IdOf(const Behaviour* host) {
    return host ? host->InstanceId() : 0;
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = RoutineWait::NextFrame;
    p.frame = p.scheduler ? p.scheduler->Clock().frameCount() : 0;
}
void Seconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = RoutineWait::Seconds;
    p.until = (p.scheduler ? p.scheduler->Clock().time() : 0) + seconds;
}
void SecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = RoutineWait::SecondsRealtime;
    p.until = (p.scheduler ? p.scheduler->Clock().realtimeSinceStartup() : 0) + seconds;
}

bool Routine::await_suspend(Handle waiter) {
    if (!handle_) return false;  // nothing to wait for
    auto& wp = waiter.promise();
    if (!wp.scheduler) throw std::logic_error("a routine awaited outside the routine scheduler");
    started_ = wp.scheduler->StartAwaited(waiter, std::move(*this));
    // Not started because the waiter cannot go on (it was stopped, or its host is gone):
    // suspending lets the scheduler destroy it. The same if the sub-routine's first step stopped
    // the waiter (by disabling their host).
    if (!started_ || (wp.state && wp.state->Done())) return true;
    if (!started_->Done()) return true;
    // Finished (or failed) without waiting: carry on at once; await_resume rethrows a failure.
    wp.wait = RoutineWait::None;
    wp.waitingOn.reset();
    return false;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

size_t RoutineScheduler::Add(Weak<Behaviour> host, uint64_t hostId, Routine routine, std::string name) {
    auto state = std::make_shared<RoutineState>();
    state->id = nextId_++;
    state->name = std::move(name);
    Routine::Handle h = routine.Release();
    h.promise().scheduler = this;
    h.promise().state = state.get();
    entries_.push_back(Entry{h, std::move(host), hostId, std::move(state)});
    return entries_.size() - 1;
}

RoutineHandle RoutineScheduler::Start(Behaviour* host, Routine routine, std::string name) {
    if (!routine.Valid() || !host) return {};
    const size_t index = Add(Weak<Behaviour>(host), host->InstanceId(), std::move(routine), std::move(name));
    std::shared_ptr<RoutineState> state = entries_[index].state;
    ++depth_;
    Step(index);
    --depth_;
    Compact();
    return RoutineHandle(state);
}

std::shared_ptr<RoutineState> RoutineScheduler::StartAwaited(Routine::Handle waiter, Routine sub) {
    RoutineState* waiterState = waiter.promise().state;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.handle && e.state.get() == waiterState; });
    if (it == entries_.end() || waiterState->Done() || !it->host.Live()) return nullptr;
    Weak<Behaviour> host = it->host;
    const uint64_t hostId = it->hostId;
    const size_t index = Add(host, hostId, std::move(sub), "");
    std::shared_ptr<RoutineState> state = entries_[index].state;
    // The waiter waits from the sub-routine's very first step, so a failure there is its own.
    waiter.promise().wait = RoutineWait::Routine;
    waiter.promise().waitingOn = state;
    ++depth_;
    Step(index);
    --depth_;
    return state;
}

std::string RoutineScheduler::Describe(const Entry& e) const {
    const std::string& n = e.state->name;
    Behaviour* host = e.host.Get();
    return "routine " + (n.empty() ? std::string("(unnamed)") : "\"" + n + "\"") +
           (host && host->node() ? " on " + host->node()->Path() : std::string());
}

RoutineScheduler::Entry* RoutineScheduler::WaiterOf(const RoutineState* state) {
    for (auto& e : entries_) {
        if (!e.handle || e.state->Done() || !e.host.Live()) continue;
        const auto& p = e.handle.promise();
        if (p.wait == RoutineWait::Routine && p.waitingOn.get() == state) return &e;
    }
    return nullptr;
}

void RoutineScheduler::Step(size_t index) {
    Routine::Handle h = entries_[index].handle;
    entries_[index].running = true;
    h.promise().wait = RoutineWait::None;
    h.promise().waitingOn.reset();
    std::exception_ptr failure;
    try {
        h.resume();
        failure = std::exchange(h.promise().error, nullptr);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        h.promise().wait = RoutineWait::None;
        Failed(index, failure);
    }
    entries_[index].running = false;
    // A routine stopped while it ran (by itself, or by a sub-routine it started) could not be
    // destroyed then; do it now.
    if (entries_[index].handle == h && entries_[index].state->status != RoutineStatus::Running) {
        entries_[index].handle = {};
        h.destroy();
        return;
    }
    if (entries_[index].handle == h && h.done()) Finish(index, RoutineStatus::Succeeded);
}

void RoutineScheduler::Failed(size_t index, std::exception_ptr failure) {
    RoutineState& state = *entries_[index].state;
    const bool wasRunning = state.status == RoutineStatus::Running;
    if (wasRunning) {
        state.status = RoutineStatus::Failed;
        state.error = failure;
    }
    // Where the failure began: here, or in a routine this one awaited and did not handle.
    const std::string where = Describe(entries_[index]);
    const std::string from = state.handedOn == failure ? state.handedOnFrom : std::string();
    if (Entry* waiter = wasRunning ? WaiterOf(&state) : nullptr) {
        waiter->state->handedOn = failure;
        waiter->state->handedOnFrom = from.empty() ? where : from;
        return;
    }
    GuardedCall([&] { return where + (from.empty() ? std::string() : " (failed in " + from + ")"); },
                [&] { std::rethrow_exception(failure); });
}

void RoutineScheduler::Finish(size_t index, RoutineStatus status) {
    Entry& e = entries_[index];
    if (!e.handle) return;
    if (e.state->status == RoutineStatus::Running) e.state->status = status;
    if (e.running) return;  // still on the stack; Step destroys it when it returns
    Routine::Handle h = e.handle;
    e.handle = {};
    h.destroy();
}

void RoutineScheduler::Compact() {
    if (depth_ > 0) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
                   entries_.end());
    delayed_.erase(
        std::remove_if(delayed_.begin(), delayed_.end(), [](const Delayed& d) { return d.cancelled; }),
        delayed_.end());
}

bool RoutineScheduler::Ready(const Entry& e, bool endOfFrame) const {
    const auto& p = e.handle.promise();
    switch (p.wait) {
        case RoutineWait::EndOfFrame:
            return endOfFrame;
        case RoutineWait::NextFrame:
            return !endOfFrame && clock_.frameCount() > p.frame;
        case RoutineWait::Seconds:
            return !endOfFrame && clock_.time() + kTimeSlack >= p.until;
        case RoutineWait::SecondsRealtime:
            return !endOfFrame && clock_.realtimeSinceStartup() + kTimeSlack >= p.until;
        case RoutineWait::Routine:
            return !p.waitingOn || p.waitingOn->Done();
        case RoutineWait::None:
            return false;
    }
    return false;
}

void RoutineScheduler::ResumeTimed() {
    ++depth_;
    const size_t count = entries_.size();  // routines started during this pass wait for the next
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
        if (!entries_[i].handle) continue;
        if (!entries_[i].host) {
            Finish(i, RoutineStatus::Aborted);
            continue;
        }
        if (Ready(entries_[i], false)) Step(i);
    }
    --depth_;
    Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    ++depth_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
        if (!entries_[i].handle) continue;
        if (!entries_[i].host) {
            Finish(i, RoutineStatus::Aborted);
            continue;
        }
        if (Ready(entries_[i], true)) Step(i);
    }
    --depth_;
    Compact();
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    if (!handle.Valid()) return;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].handle && entries_[i].state == handle.State()) Finish(i, RoutineStatus::Aborted);
    Compact();
}

void RoutineScheduler::Stop(Behaviour* host, const std::string& name) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].handle && entries_[i].hostId == IdOf(host) && entries_[i].state->name == name)
            Finish(i, RoutineStatus::Aborted);
    Compact();
}

void RoutineScheduler::StopAll(Behaviour* host) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].handle && entries_[i].hostId == IdOf(host)) Finish(i, RoutineStatus::Aborted);
    Compact();
}

int RoutineScheduler::RunningCount(Behaviour* host) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.handle && e.hostId == IdOf(host);
    }));
}

void RoutineScheduler::Invoke(Behaviour* host, std::string name, float seconds, std::function<void()> call) {
    if (!host) return;
    delayed_.push_back(Delayed{Weak<Behaviour>(host), host->InstanceId(), std::move(name),
                               clock_.time() + seconds, nextOrder_++, std::move(call), false});
}

void RoutineScheduler::CancelInvoke(Behaviour* host, const std::string& name) {
    for (auto& d : delayed_)
        if (d.hostId == IdOf(host) && d.name == name) d.cancelled = true;
    Compact();
}

void RoutineScheduler::CancelAllInvokes(Behaviour* host) {
    for (auto& d : delayed_)
        if (d.hostId == IdOf(host)) d.cancelled = true;
    Compact();
}

bool RoutineScheduler::IsInvoking(Behaviour* host, const std::string& name) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const Delayed& d) {
        return !d.cancelled && d.hostId == IdOf(host) && d.name == name;
    });
}

void RoutineScheduler::FireDelayedCalls() {
    // Due calls fire in the order of their due time, then of scheduling. Each is looked up again
    // just before it fires, so one cancelled by an earlier call of the same pass stays silent.
    const double now = clock_.time() + kTimeSlack;
    std::vector<std::pair<double, uint64_t>> due;
    for (const auto& d : delayed_)
        if (!d.cancelled && d.at <= now) due.emplace_back(d.at, d.order);
    std::sort(due.begin(), due.end());
    ++depth_;  // calls may invoke and cancel: keep the list in place until the pass ends
    for (const auto& [at, order] : due) {
        auto it = std::find_if(delayed_.begin(), delayed_.end(),
                               [o = order](const Delayed& d) { return d.order == o; });
        if (it == delayed_.end() || it->cancelled) continue;
        it->cancelled = true;  // fired: each call runs once
        const Weak<Behaviour> host = it->host;
        const std::string name = it->name;
        const std::function<void()> call = std::move(it->call);
        if (!host) continue;
        GuardedCall([&] { return "delayed call \"" + name + "\""; }, [&] { call(); });
    }
    --depth_;
    Compact();
}

double RoutineScheduler::SecondsUntilDue() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const double scale = clock_.timeScale();
    const auto gameWait = [&](double until) {
        const double left = std::max(0.0, until - clock_.time());
        return left <= 0 ? 0.0 : scale > 0 ? left / scale : kNever;
    };
    double due = kNever;
    for (const auto& e : entries_) {
        if (!e.handle) continue;
        const auto& p = e.handle.promise();
        switch (p.wait) {
            case RoutineWait::EndOfFrame:
            case RoutineWait::NextFrame:
                return 0;
            case RoutineWait::Seconds:
                due = std::min(due, gameWait(p.until));
                break;
            case RoutineWait::SecondsRealtime:
                due = std::min(due, std::max(0.0, p.until - clock_.realtimeSinceStartup()));
                break;
            case RoutineWait::Routine:
                if (!p.waitingOn || p.waitingOn->Done()) return 0;
                break;  // the awaited routine has a wait of its own
            case RoutineWait::None:
                break;
        }
    }
    for (const auto& d : delayed_)
        if (!d.cancelled) due = std::min(due, gameWait(d.at));
    return due;
}

}  // namespace engine
