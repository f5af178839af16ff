#pragma once
// Collects everything written to the console while it lives.

#include <string>

#include "base/console.h"
#include "platform/sync.h"

namespace tickora::testing {

class ConsoleCapture {
public:
    ConsoleCapture() : redirect_([this](std::string_view text) { append(text); }) {}

    std::string text() const {
        platform::LockGuard lock(mutex_);
        return text_;
    }
    void clear() {
        platform::LockGuard lock(mutex_);
        text_.clear();
    }

private:
    // Called by the console's writers, on their threads.
    void append(std::string_view text) {
        platform::LockGuard lock(mutex_);
        text_.append(text);
    }

    mutable platform::Lock mutex_;
    std::string text_ TICKORA_GUARDED_BY(mutex_);
    ConsoleRedirect redirect_;
};

}  // namespace tickora::testing
