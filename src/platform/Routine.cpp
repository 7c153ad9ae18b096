/*
 * Runs coroutines in step with the frame loop. A wait stores a condition in the promise of the
 * coroutine that awaits it, and a step resumes the coroutine only if that condition is empty or
 * holds. A new routine takes its first step before it joins the runner's list; later steps move
 * each routine out of its entry while it runs. Stopping a running routine therefore goes through
 * the entry's flag.
 */
#include "platform/Routine.h"

#include <string>

#include "platform/Component.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace cascade {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::step() {
    if (done()) return false;
    auto& promise = handle_.promise();
    if (promise.resumeWhen && !promise.resumeWhen()) return false;
    // Cleared before the resume, since the routine may set its next condition while it runs;
    // clearing afterwards would wipe that one.
    promise.resumeWhen = nullptr;
    handle_.resume();
    return true;
}

void WaitForSeconds::await_suspend(Routine::CoHandle h) const {
    const double until = Time::time + seconds;
    // The small tolerance absorbs rounding: a wait of 0.5 begun at 2.0 ends at the first step with
    // a time of at least 2.5, less 1e-9.
    h.promise().resumeWhen = [until] { return Time::time >= until - 1e-9; };
}

void WaitForSecondsRealtime::await_suspend(Routine::CoHandle h) const {
    const double until = Time::realtimeSinceStartup + seconds;
    h.promise().resumeWhen = [until] { return Time::realtimeSinceStartup >= until - 1e-9; };
}

bool RoutineAwaiter::await_suspend(Routine::CoHandle h) const {
    child->step();  // a nested routine starts at once, like a started one
    // False resumes the awaiting routine at once, so a child that finishes in its first step costs
    // no frame.
    if (child->done()) return false;
    auto nested = child;
    h.promise().resumeWhen = [nested] {
        nested->step();
        return nested->done();
    };
    return true;
}

void RoutineAwaiter::await_resume() const {
    // The child's exception surfaces at the parent's co_await, where it can be caught; otherwise
    // it becomes the parent's own failure.
    if (auto failure = child->failure()) std::rethrow_exception(failure);
}

std::vector<RoutineRunner::Entry>& RoutineRunner::entries() {
    static std::vector<Entry> list;
    return list;
}

void RoutineRunner::report(const Routine& routine) {
    auto failure = routine.failure();
    if (!failure) return;
    if (rethrowFailures) std::rethrow_exception(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        Log::error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::error("Routine failed with an unknown exception");
    }
}

std::vector<RoutineRunner::Entry*>& RoutineRunner::starting() {
    static std::vector<Entry*> list;
    return list;
}

void RoutineRunner::start(Component& owner, Routine routine) {
    Entry entry{owner.id(), std::move(routine)};
    // The entry is not in the list yet, so stopAll can reach it only through this pointer, which
    // must go before the local does.
    starting().push_back(&entry);
    entry.routine.step();
    starting().pop_back();
    report(entry.routine);
    if (entry.stopped || entry.routine.done()) return;
    entries().push_back(std::move(entry));
}

void RoutineRunner::stopAll(const Component& owner) {
    for (Entry* e : starting())
        if (e->owner == owner.id()) e->stopped = true;
    for (auto& e : entries())
        if (e.owner == owner.id()) {
            e.routine = Routine();  // destroyed now; the entry is swept at the next step
            e.stopped = true;       // and the one running now, if it is this owner's, ends after its step
        }
}

void RoutineRunner::step() {
    auto& list = entries();
    // Routines started during this step are appended and first resumed at the next one.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        auto* owner = static_cast<Component*>(Object::find(list[i].owner));
        if (!owner) {
            list[i].routine = Routine();
            continue;
        }
        // Conditions are not checked while the owner is inactive, but a timed wait keeps its fixed
        // deadline and may be over on return.
        if (!owner->gameObject().activeInHierarchy()) continue;
        // Move the routine out while it runs: it may start others, which can reallocate the list.
        Routine running = std::move(list[i].routine);
        running.step();
        report(running);
        // A stopped routine is not put back: it is destroyed with the local, and its empty entry
        // counts as done below.
        if (!list[i].stopped) list[i].routine = std::move(running);
    }
    std::erase_if(list, [](const Entry& e) { return e.routine.done(); });
}

int RoutineRunner::count() {
    return static_cast<int>(entries().size());
}

}  // namespace cascade
