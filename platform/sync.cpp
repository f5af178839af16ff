#include "platform/sync.h"

#include <algorithm>
#include <map>
#include <thread>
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
class SignalState {
public:
    SignalState(bool autoReset, bool initiallySet) : autoReset_(autoReset), signalled_(initiallySet) {}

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
        return signalled_;
    }
    // Takes the signal if there is one; otherwise leaves the waiter
    // registered so that a later set() wakes it.
    bool consumeOrRegister(Waiter& waiter) {
        LockGuard lock(mutex_);
        if (signalled_) {
            if (autoReset_) signalled_ = false;
            return true;
        }
        if (std::find(waiters_.begin(), waiters_.end(), &waiter) == waiters_.end()) waiters_.push_back(&waiter);
        return false;
    }
    void unregister(Waiter& waiter) {
        LockGuard lock(mutex_);
        waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), &waiter), waiters_.end());
    }

private:
    Lock mutex_;
    const bool autoReset_;
    bool signalled_ TICKORA_GUARDED_BY(mutex_);
    std::vector<Waiter*> waiters_ TICKORA_GUARDED_BY(mutex_);
};

// The thread that makes a started timer expire once every period; started
// and cancelled from any thread.
class TimerCore {
public:
    explicit TimerCore(std::shared_ptr<SignalState> signal) : signal_(std::move(signal)) {}
    ~TimerCore() { cancel(); }

    void start(std::chrono::milliseconds period) {
        cancel();
        signal_->set();
        LockGuard lock(mutex_);
        running_ = true;
        ticker_ = std::thread([this, period] { tick(period); });
    }
    void cancel() {
        std::thread ticker;
        {
            LockGuard lock(mutex_);
            running_ = false;
            changed_.notifyAll();
            ticker.swap(ticker_);
        }
        if (ticker.joinable()) ticker.join();
    }

private:
    void tick(std::chrono::milliseconds period) {
        auto due = std::chrono::steady_clock::now() + period;
        LockGuard lock(mutex_);
        while (running_) {
            while (running_ && changed_.waitUntil(mutex_, due)) {}
            if (!running_) break;
            signal_->set();
            due += period;
            // A late wake-up loses the periods it missed rather than
            // catching up with a burst.
            const auto now = std::chrono::steady_clock::now();
            if (due < now) due = now + period;
        }
    }

    const std::shared_ptr<SignalState> signal_;
    Lock mutex_;
    Condition changed_;
    bool running_ TICKORA_GUARDED_BY(mutex_) = false;
    std::thread ticker_ TICKORA_GUARDED_BY(mutex_);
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
// kWaitTimeout.
int waitOnStates(SignalState* const* states, int count, std::optional<std::chrono::milliseconds> timeout) {
    const bool hasDeadline = timeout.has_value();
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    Waiter waiter;
    auto unregisterAll = [&] {
        for (int i = 0; i < count; ++i) states[i]->unregister(waiter);
    };
    for (;;) {
        for (int i = 0; i < count; ++i) {
            if (states[i]->consumeOrRegister(waiter)) {
                unregisterAll();
                return i;
            }
        }
        bool signalled = false;
        {
            LockGuard lock(waiter.mutex);
            if (hasDeadline) {
                while (!waiter.signalled && waiter.woken.waitUntil(waiter.mutex, deadline)) {}
            } else {
                while (!waiter.signalled) waiter.woken.wait(waiter.mutex);
            }
            signalled = std::exchange(waiter.signalled, false);
        }
        if (!signalled) {
            unregisterAll();
            // A last look: a signal may have come with the deadline.
            for (int i = 0; i < count; ++i) {
                if (states[i]->consumeOrRegister(waiter)) {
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

Timer::Timer(std::shared_ptr<SignalState> state, std::shared_ptr<detail::TimerCore> core)
    : Waitable(std::move(state)), core_(std::move(core)) {}

Timer Timer::create() {
    auto state = std::make_shared<SignalState>(true, false);
    auto core = std::make_shared<detail::TimerCore>(state);
    return Timer(state, core);
}

void Timer::start(std::chrono::milliseconds period) const { core_->start(period); }
void Timer::cancel() const { core_->cancel(); }
void Timer::expire() const { state_->set(); }

void Timer::close() {
    core_.reset();
    state_.reset();
}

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
