#pragma once
// Keeps every refresh the RTD client receives as replay-script lines, so
// that a session can be played again through the replay server: a "wait"
// with the time since the previous refresh, then "batch", one "topic" line
// per value with its own automation type, and "end". One file a day
// (rtd/recording_file.h keeps it whole). A file that cannot be opened or
// written is reported once; the feed goes on without it.

#include "quotes/value_batch.h"
#include "rtd/recording_file.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tickora {

class SessionRecorder {
public:
    // `target` names a folder (it ends in a separator or is one: the files
    // are "record-YYYYMMDD.txt" in it) or a file ("day.txt" is recorded as
    // "day-YYYYMMDD.txt").
    explicit SessionRecorder(std::string target);
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // The topic strings a topic id stands for in the recording.
    void nameTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText);
    void record(const ValueBatch& batch);

    // The file for a day (YYYYMMDD).
    std::string pathFor(const std::string& day) const;

private:
    void appendValue(const TopicValue& value);
    void appendBatch(const ValueBatch& batch);

    std::string target_;
    std::vector<std::string> topicNames_;  // "NAME|FIELD" by topic id; empty: unknown
    std::string text_;                     // the refresh's lines, reused
    RecordingFile file_;
    std::string day_;   // of the file written to, or of the one that failed
    std::string path_;  // the day's file
    bool failed_ = false;
    bool startPending_ = false;  // the file's next batch is the first of this run
    std::chrono::steady_clock::time_point previous_;
};

}  // namespace tickora
