#pragma once
// Keeps every refresh the RTD client receives as replay-script lines, so
// that a session can be played again through the replay server: a "wait"
// with the time since the previous refresh, then "batch", one "topic" line
// per value with its own automation type, and "end". One file a day
// (rtd/recording_file.h keeps it whole).
//
// The update thread only hands each batch's values over: the lines are
// made and written on a thread of the recorder's own (base/bounded_writer.h),
// so a slow or stuck disk never holds the feed up. At most
// kRecordingQueueLimit values wait; a refresh that finds no room is dropped
// and counted, "Recording behind - <n> refreshes dropped", said once the
// writer has caught up (and every 10 s while it has not). While the writer
// is behind it says so every 10 s, "Recording behind - <n> values
// waiting", and at the end of the run what it could not write, "Recording
// - <n> values not written at the stop". A file that cannot be opened or
// written is reported once; the feed goes on without it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/bounded_writer.h"
#include "base/output_backlog.h"
#include "quotes/value_batch.h"

namespace tickora {

// About 40 MB of values on a 64-bit build: a disk that stops answering for
// some seconds of the busiest feed.
inline constexpr std::size_t kRecordingQueueLimit = 1000000;
// How long the end of a run waits for the waiting refreshes to be written.
inline constexpr std::chrono::milliseconds kRecordingStopWait(1000);

class SessionRecorder {
public:
    // `target` names a folder (it ends in a separator or is one: the files
    // are "record-YYYYMMDD.txt" in it) or a file ("day.txt" is recorded as
    // "day-YYYYMMDD.txt"). `queueLimit` is the values that may wait, each
    // refresh counting one more.
    explicit SessionRecorder(std::string target, std::size_t queueLimit = kRecordingQueueLimit);
    // Writes what waits, for at most kRecordingStopWait, and says what it
    // could not; a writer still stuck then is left to the end of the
    // process.
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // The topic strings a topic id stands for in the recording; named
    // before the first record().
    void nameTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText);
    // Takes the refresh's values to be written into the file of `day`
    // (YYYYMMDD: the trading day of its trades), by default the local date
    // (a batch without room is freed at once); never waits for the disk.
    void record(ValueBatch&& batch, const std::string& day = {});
    // Waits until everything recorded so far is written, at most `timeout`;
    // false when the writer did not get there in time.
    bool flush(std::chrono::milliseconds timeout);
    // The values waiting to be written, and how long the oldest has.
    Backlog backlog() const;

    // The file for a day (YYYYMMDD).
    std::string pathFor(const std::string& day) const;

private:
    struct Refresh;
    class Writer;

    const std::string target_;
    const std::size_t queueLimit_;
    std::unique_ptr<Writer> writer_;  // named topics until the first record() starts the writer thread
    std::unique_ptr<BoundedWriter<Refresh>> queue_;  // from the first record() on
};

}  // namespace tickora
