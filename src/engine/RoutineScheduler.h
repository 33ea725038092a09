#pragma once
// Runs routines and delayed calls. Entries are appended while others run, so iteration goes by
// index and re-reads the entry after every step.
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
    void Stop(const RoutineHandle& handle);
    void Stop(Behaviour* host, const std::string& name);
    void StopAll(Behaviour* host);
    int RunningCount(Behaviour* host) const;

    // Phase 4: routines waiting a frame or some seconds.
    void ResumeTimed();
    // Phase 6: routines waiting for the end of the frame.
    void ResumeEndOfFrame();

    // Delayed calls by name.
    void Invoke(Behaviour* host, std::string name, float seconds, std::function<void()> call);
    void CancelInvoke(Behaviour* host, const std::string& name);
    void CancelAllInvokes(Behaviour* host);
    bool IsInvoking(Behaviour* host, const std::string& name) const;
    void FireDelayedCalls();

    const FrameClock& Clock() const { return clock_; }

private:
    struct Entry {
        Routine::Handle handle;
        Weak<Behaviour> host;
        Behaviour* hostKey = nullptr;
        std::shared_ptr<RoutineState> state;
        bool running = false;  // on the stack: a stop only marks it, Step destroys it afterwards
    };
    struct Delayed {
        Weak<Behaviour> host;
        Behaviour* hostKey = nullptr;
        std::string name;
        double at = 0;
        uint64_t order = 0;
        std::function<void()> call;
        bool cancelled = false;
    };

    // Steps the coroutine once; returns false when it has finished (or failed) and was removed.
    void Step(size_t index);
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
