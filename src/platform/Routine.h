#pragma once
// Timed routines as C++20 coroutines. A routine is started by a component (Component::StartCoroutine), runs
// at once up to its first wait, and is resumed by the frame loop once its wait is over. It dies with the
// component that started it; its frame is destroyed then, so its locals' destructors run.
//
// Pass parameters by value and never write a capturing lambda coroutine: the routine outlives the call.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Object.h"

namespace cascade {

class Component;

class Routine {
public:
    struct promise_type {
        // Answers whether the routine may go on; empty means "on the next step".
        std::function<bool()> resumeWhen;
        std::exception_ptr exception;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };
    using CoHandle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(CoHandle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    bool done() const { return !handle_ || handle_.done(); }
    // Resumes the routine when its wait is over; returns whether it ran. An exception that escaped the
    // routine is returned through failure() and ends it.
    bool step();
    std::exception_ptr failure() const { return handle_ ? handle_.promise().exception : nullptr; }

private:
    CoHandle handle_;
};

// Awaitables.
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::CoHandle h) const { h.promise().resumeWhen = condition; }
    void await_resume() const noexcept {}
};

// Waits for the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const { h.promise().resumeWhen = nullptr; }
    void await_resume() const noexcept {}
};

// `co_await child;` runs a nested routine to its end, one step per frame.
struct RoutineAwaiter {
    std::shared_ptr<Routine> child;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::CoHandle h) const;
    void await_resume() const;
};
inline RoutineAwaiter operator co_await(Routine&& child) {
    return RoutineAwaiter{std::make_shared<Routine>(std::move(child))};
}

// Keeps every running routine with its owner and steps them once a frame.
class RoutineRunner {
public:
    static void start(Component& owner, Routine routine);
    static void stopAll(const Component& owner);
    // Resumes every routine whose wait is over; routines of dead owners are destroyed.
    static void step();
    static int count();
    // Tests set this so that an exception escaping a routine fails the test instead of being logged.
    static inline bool rethrowFailures = false;

private:
    struct Entry {
        ObjectId owner;
        Routine routine;
        // Set by stopAll while the routine runs (it was moved out of the entry): it ends after its step.
        bool stopped = false;
    };
    static std::vector<Entry>& entries();
    // The routines in their first step (RoutineRunner::start), innermost last; stopAll marks them too.
    static std::vector<Entry*>& starting();
    static void report(const Routine& routine);
};

}  // namespace cascade
