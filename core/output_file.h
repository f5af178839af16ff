#pragma once
// An output file stream with a buffer large enough for a whole feeder
// cycle's quotes, so that a cycle costs a few writes to the system rather
// than one per 8 KB.

#include <fstream>
#include <memory>

namespace tickora {

class OutputFile : public std::ofstream {
public:
    static constexpr std::size_t kBufferSize = 1 << 17;

    OutputFile() : buffer_(std::make_unique<char[]>(kBufferSize)) { rdbuf()->pubsetbuf(buffer_.get(), kBufferSize); }
    // Closes (and flushes) while the buffer still exists.
    ~OutputFile() override { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

private:
    std::unique_ptr<char[]> buffer_;
};

}  // namespace tickora
