#include "servers/notifying_server.h"

#include <algorithm>

#include "platform/com_apartment.h"

namespace tickora::servers {

HRESULT NotifyingServer::ServerStart(IRTDUpdateEvent* callback, LONG* pfRes) {
    if (!pfRes) return E_POINTER;
    *pfRes = 0;
    if (!callback) return E_POINTER;
    stopRunning();
    if (!prepare()) return E_FAIL;
    {
        platform::LockGuard lock(mutex_);
        callback_ = platform::ComPtr<IRTDUpdateEvent>::share(callback);
        running_ = true;
    }
    thread_ = std::thread([this] {
        // The thread calls the client's sink: it needs to be in COM.
        const platform::ComApartment apartment(platform::ComApartment::Kind::MultiThreaded);
        run();
    });
    *pfRes = 1;
    return S_OK;
}

HRESULT NotifyingServer::RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) {
    const HRESULT hr = values_.takeArray(topicCount, parrayOut);
    platform::LockGuard lock(mutex_);
    changed_.notifyAll();
    return hr;
}

HRESULT NotifyingServer::ServerTerminate() {
    stopRunning();
    platform::LockGuard lock(mutex_);
    callback_.reset();
    return S_OK;
}

bool NotifyingServer::pause(std::chrono::milliseconds duration) {
    // A replay's wait times its pace can lie far beyond what the clock
    // counts in nanoseconds (pace 1000000 and a long wait); a year is for
    // ever to a server, and the clock's sum stays in range.
    constexpr std::chrono::milliseconds kLongestPause = std::chrono::hours(24 * 366);
    const auto deadline = std::chrono::steady_clock::now() + std::min(duration, kLongestPause);
    platform::LockGuard lock(mutex_);
    while (running_ && changed_.waitUntil(mutex_, deadline)) {}
    return running_;
}

bool NotifyingServer::deliver(std::vector<TopicValues::Pending> values) {
    platform::ComPtr<IRTDUpdateEvent> callback;
    {
        platform::LockGuard lock(mutex_);
        if (!running_) return false;
        callback = callback_;
    }
    if (!values.empty()) values_.addAll(std::move(values));
    if (!callback || SUCCEEDED(callback->UpdateNotify())) return true;
    markAbandoned();
    platform::LockGuard lock(mutex_);
    running_ = false;
    return false;
}

bool NotifyingServer::waitUntilTaken() {
    platform::LockGuard lock(mutex_);
    while (running_ && (!values_.empty() || keepsValues())) changed_.wait(mutex_);
    return running_;
}

void NotifyingServer::taken() {
    platform::LockGuard lock(mutex_);
    changed_.notifyAll();
}

void NotifyingServer::stopRunning() {
    {
        platform::LockGuard lock(mutex_);
        running_ = false;
        changed_.notifyAll();
    }
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // the thread itself let go of the last reference
    } else {
        thread_.join();
    }
}

}  // namespace tickora::servers
