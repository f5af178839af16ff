#pragma once
// Collects everything written to the console while it lives.

#include "base/console.h"

#include <mutex>
#include <string>

namespace tickora::testing {

class ConsoleCapture {
public:
    ConsoleCapture()
        : redirect_([this](std::string_view text) {
              std::lock_guard lock(mutex_);
              text_.append(text);
          }) {}

    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        text_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
    ConsoleRedirect redirect_;
};

}  // namespace tickora::testing
