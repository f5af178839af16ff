#pragma once
// Events, the periodic timer, the two-handle wait, the lock and the
// condition waited on under it.
//
// One portable implementation serves every platform. Handles behave like the
// system's kernel objects: copies refer to the same object, and an object
// lives as long as any handle to it, so closing one handle never pulls an
// object away from another thread that still waits on it. Threads share an
// object through handles of their own, and the object locks itself.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/thread_safety.h"

namespace tickora::platform {

namespace detail {
class SignalState;
}  // namespace detail

// The lock that guards state shared by two threads (a critical section),
// known to the thread-safety analysis as a capability.
class TICKORA_CAPABILITY("mutex") Lock {
public:
    void lock() TICKORA_ACQUIRE() { mutex_.lock(); }
    void unlock() TICKORA_RELEASE() { mutex_.unlock(); }

private:
    friend class Condition;
    std::mutex mutex_;
};

// Holds the lock for its scope.
class TICKORA_SCOPED_CAPABILITY LockGuard {
public:
    explicit LockGuard(Lock& lock) TICKORA_ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
    ~LockGuard() TICKORA_RELEASE() { lock_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& lock_;
};

// A condition variable waited on with its Lock held: a wait lets the lock go
// while it sleeps and holds it again when it returns, as the analysis
// assumes. Callers loop on their condition (a wake-up may be spurious), so
// that the analysis sees every read of the guarded state.
class Condition {
public:
    void wait(Lock& lock) TICKORA_REQUIRES(lock);
    // As wait(); false when it returns because the deadline passed.
    bool waitUntil(Lock& lock, std::chrono::steady_clock::time_point deadline) TICKORA_REQUIRES(lock);
    void notifyOne() { changed_.notify_one(); }
    void notifyAll() { changed_.notify_all(); }

private:
    std::condition_variable changed_;
};

// Anything a thread can wait on: an event or the timer.
class Waitable {
public:
    bool isOpen() const { return state_ != nullptr; }
    explicit operator bool() const { return isOpen(); }

    // Waits until signalled; consumes the signal of an auto-reset object.
    void wait() const;
    // As wait(), giving up after the timeout; true when signalled.
    bool waitFor(std::chrono::milliseconds timeout) const;

protected:
    Waitable() = default;
    explicit Waitable(std::shared_ptr<detail::SignalState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::SignalState> state_;

    friend int waitForEither(const Waitable&, const Waitable&, std::optional<std::chrono::milliseconds>);
};

class Event : public Waitable {
public:
    enum class Reset { Automatic, Manual };

    Event() = default;  // no object: closed

    // An unnamed event, or a named one that openExisting() can find while
    // any handle to it is open. Creating a name that exists returns it.
    static Event create(Reset reset, bool initiallySet, const std::string& name = {});
    // The named event, or a closed handle when no event has that name.
    static Event openExisting(const std::string& name);

    void set() const;
    void reset() const;
    bool isSet() const;  // peeks without consuming
    void close() { state_.reset(); }

private:
    using Waitable::Waitable;
};

// A synchronisation timer: signalled at once when started, then once every
// period. It keeps at most one pending tick; periods that pass while the
// tick is pending add nothing. No thread of its own ticks it: a wait on it
// sleeps until its next due time, so that it wakes once per period.
class Timer : public Waitable {
public:
    Timer() = default;
    static Timer create();

    void start(std::chrono::milliseconds period) const;
    void cancel() const;
    // One expiry, as a period ending would give it; tests drive the timer
    // with it.
    void expire() const;
    void close() { state_.reset(); }

private:
    using Waitable::Waitable;
};

inline constexpr int kWaitTimeout = -1;

// Waits until either object is signalled and returns its index (0 or 1),
// or kWaitTimeout. When both are signalled the lower index wins, and only
// that object's signal is consumed.
int waitForEither(const Waitable& first, const Waitable& second,
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace tickora::platform
