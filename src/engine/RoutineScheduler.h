#pragma once
// Runs routines and delayed calls. Entries are appended while others run, so iteration goes by
// index and re-reads the entry after every step. Hosts are told apart by their instance id, not
// their address: a behaviour created where a dead one lived owns none of its routines or calls.
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class Behaviour;
class FrameClock;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const FrameClock& clock) : clock_(clock) {}
    ~RoutineScheduler();

    RoutineHandle Start(Behaviour* host, Routine routine, std::string name);
    // `co_await sub` inside the routine `waiter`: starts `sub` on the waiter's host with the
    // waiter already waiting for it. Null when the waiter can no longer go on (stopped, or its
    // host gone), and then nothing is started.
    std::shared_ptr<RoutineState> StartAwaited(Routine::Handle waiter, Routine sub);
    void Stop(const RoutineHandle& handle);
    void Stop(Behaviour* host, const std::string& name);
    void StopAll(Behaviour* host);
    [[nodiscard]] int RunningCount(Behaviour* host) const;

    // Phase 4: routines waiting a frame or some seconds.
    void ResumeTimed();
    // Phase 6: routines waiting for the end of the frame.
    void ResumeEndOfFrame();

    // Delayed calls by name.
    void Invoke(Behaviour* host, std::string name, float seconds, std::function<void()> call);
    void CancelInvoke(Behaviour* host, const std::string& name);
    void CancelAllInvokes(Behaviour* host);
    [[nodiscard]] bool IsInvoking(Behaviour* host, const std::string& name) const;
    void FireDelayedCalls();

    // When anything here next needs a frame, in real seconds from now: 0 for a routine waiting a
    // frame or the end of one, infinity when nothing waits on time. Game-time waits are scaled by
    // the time scale (and never come due while time stands still).
    [[nodiscard]] double SecondsUntilDue() const;

    const FrameClock& Clock() const { return clock_; }

private:
    struct Entry {
        Routine::Handle handle;
        Weak<Behaviour> host;
        uint64_t hostId = 0;
        std::shared_ptr<RoutineState> state;
        bool running = false;  // on the stack: a stop only marks it, Step destroys it afterwards
    };
    struct Delayed {
        Weak<Behaviour> host;
        uint64_t hostId = 0;
        std::string name;
        double at = 0;
        uint64_t order = 0;
        std::function<void()> call;
        bool cancelled = false;
    };

    size_t Add(Weak<Behaviour> host, uint64_t hostId, Routine routine, std::string name);
    // Steps the coroutine once; a finished or failed one is destroyed.
    void Step(size_t index);
    // A failure of the routine at `index`: handed on to the routine waiting for it, or logged.
    void Failed(size_t index, std::exception_ptr failure);
    std::string Describe(const Entry& e) const;
    // The live routine waiting for `state`, or nullptr.
    Entry* WaiterOf(const RoutineState* state);
    bool Ready(const Entry& e, bool endOfFrame) const;
    void Finish(size_t index, RoutineStatus status);
    void Compact();

    const FrameClock& clock_;
    std::vector<Entry> entries_;
    std::vector<Delayed> delayed_;
    uint64_t nextId_ = 1;
    uint64_t nextOrder_ = 1;
    int depth_ = 0;  // > 0 while a pass iterates: removals are marked and compacted afterwards
};

}  // namespace engine
