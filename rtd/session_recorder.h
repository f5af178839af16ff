#pragma once
// Keeps every refresh the RTD client receives as replay-script lines, so
// that a session can be played again through the replay server: a "wait"
// with the time since the previous refresh, then "batch", one "topic" line
// per value with its own automation type, and "end". One file a day. Each
// refresh goes out with one write, so a file cut short by a crash ends at
// a whole batch. A file that cannot be opened or written is reported once;
// the feed goes on without it.

#include "quotes/value_batch.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tickora {

class SessionRecorder {
public:
    // `target` names a folder (it ends in a separator or is one: the files
    // are "record-YYYYMMDD.txt" in it) or a file ("day.txt" is recorded as
    // "day-YYYYMMDD.txt").
    explicit SessionRecorder(std::string target);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // The topic strings a topic id stands for in the recording.
    void nameTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText);
    // The refresh goes into the file of `day` (YYYYMMDD: the trading day of
    // its trades), by default the local date.
    void record(const ValueBatch& batch, const std::string& day = {});

    // The file for a day (YYYYMMDD).
    std::string pathFor(const std::string& day) const;

private:
    // The file of today open, or false when it cannot be.
    bool openFor(const std::string& day);
    void appendValue(const TopicValue& value);
    void stop(const std::string& path);

    std::string target_;
    std::vector<std::string> topicNames_;  // "NAME|FIELD" by topic id; empty: unknown
    std::string text_;                     // the refresh's lines, reused
    std::FILE* file_ = nullptr;
    std::string day_;   // of the open file, or of the one that failed
    bool failed_ = false;
    bool startPending_ = false;    // the file's next batch is the first of this run
    std::uintmax_t wholeSize_ = 0;  // the file's size up to its last whole batch
    std::chrono::steady_clock::time_point previous_;
};

}  // namespace tickora
