#pragma once
// A replay script read on a thread of its own, ahead of its play: the
// server's thread takes the steps read while the next ones are parsed, so
// that the reading, the making of arrays and the client's folding go on at
// once. At most a given number of values wait; the steps go over in pieces,
// each with the topics it names first, so that the two threads meet once
// a piece, not once a step.

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "servers/replay_script.h"

namespace tickora::servers {

class ReplayReadAhead {
public:
    // Reads on from where `reader` stands (the steps it holds go first),
    // keeping at most about `values` values ahead.
    ReplayReadAhead(std::unique_ptr<ReplayScriptReader> reader, std::size_t values);
    ~ReplayReadAhead();  // stops the reading
    ReplayReadAhead(const ReplayReadAhead&) = delete;
    ReplayReadAhead& operator=(const ReplayReadAhead&) = delete;

    enum class Next { Step, Later, End };
    // The next step into `step`; Later when none has come by `deadline`,
    // End when the reading has stopped at the script's end or its bad line
    // and every step is taken.
    Next take(std::optional<ReplayStep>& step, std::chrono::steady_clock::time_point deadline);
    // Every topic the steps taken so far name, by place.
    const std::vector<ReplayTopic>& topics() const { return topics_; }
    // Once take() said End: the reader, its error and cut as it ended.
    const ReplayScriptReader& reader() const { return *reader_; }
    // Once take() said End: reads the script again from its start; false
    // when the file can no longer be read.
    bool rewind();

private:
    struct Piece {
        std::vector<ReplayStep> steps;
        std::vector<ReplayTopic> topics;  // named first in these steps
        std::size_t values = 0;
    };
    void start();
    // The reading thread's own: the taker knows the first `topicsSent`
    // topics already.
    void read(std::size_t topicsSent);
    void stop();

    std::unique_ptr<ReplayScriptReader> reader_;  // the reading thread's while it runs
    const std::size_t values_;
    // The taking thread's own (made before the reading starts).
    std::vector<ReplayTopic> topics_;
    platform::Lock lock_;
    platform::Condition changed_;
    std::deque<Piece> pieces_ TICKORA_GUARDED_BY(lock_);
    std::size_t valuesWaiting_ TICKORA_GUARDED_BY(lock_) = 0;
    bool ended_ TICKORA_GUARDED_BY(lock_) = false;
    bool stopping_ TICKORA_GUARDED_BY(lock_) = false;
    Piece taking_;  // the taking thread's: the piece its steps come from
    std::size_t nextStep_ = 0;
    std::thread thread_;
};

}  // namespace tickora::servers
