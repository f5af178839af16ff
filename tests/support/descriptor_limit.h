#pragma once
// The test process's descriptor limit lowered while it lives (as
// `ulimit -n` would start a program), and the descriptors open now.

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

namespace tickora::testing {

class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t files) {
        if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) std::abort();
        rlimit lowered = saved_;
        lowered.rlim_cur = files;
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) std::abort();
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    static std::size_t openNow() {
        std::size_t open = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
        return open;
    }

private:
    rlimit saved_{};
};

}  // namespace tickora::testing
