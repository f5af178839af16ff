#include "platform/sync.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace tickora::platform {
namespace detail {

// One thread's wait, registered with every object it waits on; set() of
// those objects wakes it from their threads.
struct Waiter {
    Lock mutex;
    Condition woken;
    bool signalled TICKORA_GUARDED_BY(mutex) = false;

    void wake() {
        LockGuard lock(mutex);
        signalled = true;
        woken.notifyOne();
    }
};

// An event's or a timer's signal, set, reset and consumed from any thread.
// A started timer's signal also comes when its due time has passed, as the
// state is looked at.
class SignalState {
public:
    using Clock = std::chrono::steady_clock;

    SignalState(bool autoReset, bool initiallySet) : autoReset_(autoReset), signalled_(initiallySet) {}

    // Signalled now, then every period from now on.
    void startPeriod(std::chrono::milliseconds period) {
        LockGuard lock(mutex_);
        period_ = period;
        due_ = Clock::now() + period;
        signalled_ = true;
        for (Waiter* waiter : waiters_) waiter->wake();
    }
    void stopPeriod() {
        LockGuard lock(mutex_);
        due_.reset();
    }

    void set() {
        LockGuard lock(mutex_);
        signalled_ = true;
        for (Waiter* waiter : waiters_) waiter->wake();
    }
    void reset() {
        LockGuard lock(mutex_);
        signalled_ = false;
    }
    bool isSet() {
        LockGuard lock(mutex_);
        expireIfDue();
        return signalled_;
    }
    // Takes the signal if there is one; otherwise leaves the waiter
    // registered so that a later set() wakes it, and brings `wakeAt`
    // forward to the due time of a started timer.
    bool consumeOrRegister(Waiter& waiter, std::optional<Clock::time_point>& wakeAt) {
        LockGuard lock(mutex_);
        expireIfDue();
        if (signalled_) {
            if (autoReset_) signalled_ = false;
            return true;
        }
        if (std::find(waiters_.begin(), waiters_.end(), &waiter) == waiters_.end()) waiters_.push_back(&waiter);
        if (due_ && (!wakeAt || *due_ < *wakeAt)) wakeAt = due_;
        return false;
    }
    void unregister(Waiter& waiter) {
        LockGuard lock(mutex_);
        waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), &waiter), waiters_.end());
    }

private:
    // One tick however many periods have passed: a late look loses the
    // periods it missed rather than catching up with a burst.
    void expireIfDue() TICKORA_REQUIRES(mutex_) {
        if (!due_) return;
        const auto now = Clock::now();
        if (now < *due_) return;
        signalled_ = true;
        *due_ += period_;
        if (*due_ <= now) due_ = now + period_;
    }

    Lock mutex_;
    const bool autoReset_;
    bool signalled_ TICKORA_GUARDED_BY(mutex_);
    std::vector<Waiter*> waiters_ TICKORA_GUARDED_BY(mutex_);
    std::optional<Clock::time_point> due_ TICKORA_GUARDED_BY(mutex_);  // a started timer's next tick
    std::chrono::milliseconds period_ TICKORA_GUARDED_BY(mutex_){0};
};

namespace {

struct NamedEvents {
    Lock mutex;
    std::map<std::string, std::weak_ptr<SignalState>> byName TICKORA_GUARDED_BY(mutex);
};

NamedEvents& namedEvents() {
    static NamedEvents registry;
    return registry;
}

}  // namespace
}  // namespace detail

using detail::SignalState;
using detail::Waiter;

namespace {

// Waits on up to two states; returns the index of the one consumed, or
// kWaitTimeout. The sleep ends at the deadline or at a started timer's due
// time, whichever comes first; at the latter the states are looked at again.
int waitOnStates(SignalState* const* states, int count, std::optional<std::chrono::milliseconds> timeout) {
    const bool hasDeadline = timeout.has_value();
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    Waiter waiter;
    auto unregisterAll = [&] {
        for (int i = 0; i < count; ++i) states[i]->unregister(waiter);
    };
    for (;;) {
        std::optional<SignalState::Clock::time_point> wakeAt;
        if (hasDeadline) wakeAt = deadline;
        for (int i = 0; i < count; ++i) {
            if (states[i]->consumeOrRegister(waiter, wakeAt)) {
                unregisterAll();
                return i;
            }
        }
        bool signalled = false;
        {
            LockGuard lock(waiter.mutex);
            if (wakeAt) {
                while (!waiter.signalled && waiter.woken.waitUntil(waiter.mutex, *wakeAt)) {}
            } else {
                while (!waiter.signalled) waiter.woken.wait(waiter.mutex);
            }
            signalled = std::exchange(waiter.signalled, false);
        }
        if (!signalled && hasDeadline && std::chrono::steady_clock::now() >= deadline) {
            unregisterAll();
            // A last look: a signal may have come with the deadline.
            std::optional<SignalState::Clock::time_point> ignored;
            for (int i = 0; i < count; ++i) {
                if (states[i]->consumeOrRegister(waiter, ignored)) {
                    unregisterAll();
                    return i;
                }
            }
            unregisterAll();
            return kWaitTimeout;
        }
    }
}

}  // namespace

void Waitable::wait() const {
    SignalState* state = state_.get();
    waitOnStates(&state, 1, std::nullopt);
}

bool Waitable::waitFor(std::chrono::milliseconds timeout) const {
    SignalState* state = state_.get();
    return waitOnStates(&state, 1, timeout) == 0;
}

Event Event::create(Reset reset, bool initiallySet, const std::string& name) {
    auto make = [&] { return std::make_shared<SignalState>(reset == Reset::Automatic, initiallySet); };
    if (name.empty()) return Event(make());
    auto& registry = detail::namedEvents();
    LockGuard lock(registry.mutex);
    if (auto existing = registry.byName[name].lock()) return Event(existing);
    auto state = make();
    registry.byName[name] = state;
    return Event(state);
}

Event Event::openExisting(const std::string& name) {
    auto& registry = detail::namedEvents();
    LockGuard lock(registry.mutex);
    auto found = registry.byName.find(name);
    if (found == registry.byName.end()) return Event();
    auto state = found->second.lock();
    if (!state) registry.byName.erase(found);
    return Event(state);
}

void Event::set() const { state_->set(); }
void Event::reset() const { state_->reset(); }
bool Event::isSet() const { return state_->isSet(); }

Timer Timer::create() { return Timer(std::make_shared<SignalState>(true, false)); }

void Timer::start(std::chrono::milliseconds period) const { state_->startPeriod(period); }
void Timer::cancel() const { state_->stopPeriod(); }
void Timer::expire() const { state_->set(); }

void Condition::wait(Lock& lock) {
    // The mutex is held on entry and again on return: the unique_lock only
    // lends it to the wait.
    std::unique_lock held(lock.mutex_, std::adopt_lock);
    changed_.wait(held);
    held.release();
}

bool Condition::waitUntil(Lock& lock, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock held(lock.mutex_, std::adopt_lock);
    const bool woken = changed_.wait_until(held, deadline) == std::cv_status::no_timeout;
    held.release();
    return woken;
}

int waitForEither(const Waitable& first, const Waitable& second, std::optional<std::chrono::milliseconds> timeout) {
    SignalState* states[] = {first.state_.get(), second.state_.get()};
    return waitOnStates(states, 2, timeout);
}

}  // namespace tickora::platform
