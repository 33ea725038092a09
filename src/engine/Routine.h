#pragma once
// Routines: work that spans frames, written as C++20 coroutines.
//
//   Routine Blink(Node* n) {
//       co_await Seconds(0.5f);
//       n->SetActive(false);
//       co_await NextFrame();
//   }
//   host->StartRoutine(Blink(node), "blink");
//
// A routine runs synchronously up to its first wait when it is started. It resumes in the frame
// phase its wait belongs to, and it is stopped when its host behaviour is destroyed or disabled.
//
// A routine that awaits another (`co_await Sub()` or `co_await handle`) learns of its failure:
// the exception is rethrown at the co_await, so the awaiting routine can handle it or fail in
// turn instead of carrying on with half-built state. A failure is logged once, by the routine it
// ends in.
#include <exception>
#include <memory>
#include <string>
#include "engine/Compat.h"

namespace engine {

class Behaviour;
class RoutineScheduler;

enum class RoutineWait { None, NextFrame, EndOfFrame, Seconds, SecondsRealtime, Routine };

enum class RoutineStatus { Running, Succeeded, Failed, Aborted };

// Shared state of a started routine; what a handle points at.
struct RoutineState {
    uint64_t id = 0;
    std::string name;
    RoutineStatus status = RoutineStatus::Running;
    std::exception_ptr error;  // why it failed
    // A failure handed to this routine by one it awaited, and where that failure began.
    std::exception_ptr handedOn;
    std::string handedOnFrom;
    bool Done() const { return status != RoutineStatus::Running; }
    void RethrowFailure() const {
        if (status == RoutineStatus::Failed && error) std::rethrow_exception(error);
    }
};

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        double until = 0;
        uint64_t frame = 0;
        std::shared_ptr<RoutineState> waitingOn;
        std::exception_ptr error;
        RoutineScheduler* scheduler = nullptr;
        RoutineState* state = nullptr;  // owned by the scheduler's entry, which outlives the frame

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Gives the coroutine frame to the scheduler.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }
    bool Valid() const { return static_cast<bool>(handle_); }

    // `co_await SubRoutine()` starts the sub-routine on the same host and waits for it; its
    // failure is rethrown here.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle waiter);
    void await_resume() const {
        if (started_) started_->RethrowFailure();
    }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
    std::shared_ptr<RoutineState> started_;  // the sub-routine, once awaited
};

// A handle to a started routine: used to stop it or to wait for it (a failure of the routine is
// rethrown into the one that waits).
class [[nodiscard]] RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool Valid() const { return static_cast<bool>(state_); }
    bool Done() const { return !state_ || state_->Done(); }
    RoutineStatus Status() const { return state_ ? state_->status : RoutineStatus::Aborted; }
    const std::shared_ptr<RoutineState>& State() const { return state_; }
    bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }

    bool await_ready() const noexcept { return Done(); }
    void await_suspend(Routine::Handle waiter) const noexcept {
        waiter.promise().wait = RoutineWait::Routine;
        waiter.promise().waitingOn = state_;
    }
    void await_resume() const {
        if (state_) state_->RethrowFailure();
    }

private:
    std::shared_ptr<RoutineState> state_;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::EndOfFrame; }
    void await_resume() const noexcept {}
};
// Waits this many seconds of game time (scaled frame time).
struct Seconds {
    float seconds;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
// Waits this many seconds of real time.
struct SecondsRealtime {
    float seconds;
    explicit SecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace engine
