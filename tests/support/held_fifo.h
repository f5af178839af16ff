#pragma once
// A FIFO in place of a file, with its reading end held open (without
// blocking) so that a writer's open does not wait: what a program writes
// into it can be read back.

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tickora::testing {

class HeldFifo {
public:
    explicit HeldFifo(const std::string& path) {
        if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
        reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader_ < 0) std::abort();
    }
    ~HeldFifo() { ::close(reader_); }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

    // Everything written into it so far.
    std::string taken() const {
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = ::read(reader_, buffer, sizeof buffer)) > 0;) text.append(buffer, count);
        return text;
    }

private:
    int reader_ = -1;
};

}  // namespace tickora::testing
