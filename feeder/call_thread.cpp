#include "feeder/call_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tickora {

struct CallThread::Queue {
    struct Entry {
        std::function<void()> call;
        std::shared_ptr<Call::Outcome> outcome;
    };
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Entry> entries;
    bool closed = false;

    void run() {
        for (;;) {
            Entry entry;
            {
                std::unique_lock lock(mutex);
                posted.wait(lock, [&] { return closed || !entries.empty(); });
                if (entries.empty()) return;
                entry = std::move(entries.front());
                entries.pop_front();
            }
            try {
                entry.call();
            } catch (...) {
                entry.outcome->failure = std::current_exception();
            }
            entry.call = nullptr;  // what the call held goes here, on this thread
            entry.outcome->returned.set();
        }
    }
};

CallThread::CallThread() : queue_(std::make_shared<Queue>()) {
    std::thread([queue = queue_] { queue->run(); }).detach();
}

CallThread::~CallThread() {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    queue_->posted.notify_one();
}

CallThread::Call CallThread::post(std::function<void()> call) {
    Call posted;
    std::lock_guard lock(queue_->mutex);
    queue_->entries.push_back({std::move(call), posted.outcome_});
    queue_->posted.notify_one();
    return posted;
}

}  // namespace tickora
