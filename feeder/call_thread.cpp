#include "feeder/call_thread.h"

#include <deque>
#include <optional>
#include <thread>
#include <utility>

#include "platform/thread_name.h"

namespace tickora {

struct CallThread::Queue {
    struct Entry {
        std::function<void()> call;
        std::shared_ptr<Call::Outcome> outcome;
    };
    platform::Lock lock;  // the caller's thread and the call thread
    platform::Condition posted;
    std::deque<Entry> entries TICKORA_GUARDED_BY(lock);
    bool closed TICKORA_GUARDED_BY(lock) = false;

    // The next call, or nothing once closed and done.
    std::optional<Entry> next() {
        platform::LockGuard guard(lock);
        while (!closed && entries.empty()) posted.wait(lock);
        if (entries.empty()) return std::nullopt;
        Entry entry = std::move(entries.front());
        entries.pop_front();
        return entry;
    }

    void run() {
        while (std::optional<Entry> entry = next()) {
            try {
                entry->call();
            } catch (...) {
                entry->outcome->failure = std::current_exception();
            }
            entry->call = nullptr;  // what the call held goes here, on this thread
            entry->outcome->returned.set();
        }
    }
};

CallThread::CallThread(const std::string& name) : queue_(std::make_shared<Queue>()) {
    std::thread([queue = queue_, name] {
        platform::nameThisThread(name.c_str());
        queue->run();
    }).detach();
}

CallThread::~CallThread() {
    platform::LockGuard guard(queue_->lock);
    queue_->closed = true;
    queue_->posted.notifyOne();
}

CallThread::Call CallThread::post(std::function<void()> call) {
    Call posted;
    platform::LockGuard guard(queue_->lock);
    queue_->entries.push_back({std::move(call), posted.outcome_});
    queue_->posted.notifyOne();
    return posted;
}

}  // namespace tickora
