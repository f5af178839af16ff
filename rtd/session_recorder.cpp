#include "rtd/session_recorder.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/error_log.h"
#include "base/text.h"
#include "platform/automation.h"
#include "platform/clock.h"
#include "rtd/recording_file.h"
#include "rtd/replay_text.h"

namespace tickora {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string dayFilePath(const std::string& target, const std::string& day) {
    std::error_code error;
    if (target.empty() || isSeparator(target.back())) return target + "record-" + day + ".txt";
    if (std::filesystem::is_directory(target, error)) return target + "/record-" + day + ".txt";
    // The day goes before the extension of the file's own name.
    std::size_t nameStart = target.size();
    while (nameStart > 0 && !isSeparator(target[nameStart - 1])) --nameStart;
    const std::size_t dot = target.rfind('.');
    const std::size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : target.size();
    return target.substr(0, stemEnd) + "-" + day + target.substr(stemEnd);
}

// The day whose file a refresh is written to when it brings none (YYYYMMDD).
std::string recordingDay() { return platform::formatNow("%Y%m%d"); }

using SteadyTime = std::chrono::steady_clock::time_point;

constexpr std::chrono::milliseconds kWriterRound(20);
constexpr std::chrono::seconds kBehindReportInterval(10);

}  // namespace

// The refreshes waiting for the writer thread, and what the two threads
// tell each other. Shared with the writer thread, which may outlive the
// recorder when it is stuck in a write at the end of the run.
struct SessionRecorder::Queue {
    struct Refresh {
        ValueBatch batch;
        SteadyTime received;
        std::string day;  // of its file; empty: the local date when written
    };
    static std::size_t weightOf(const ValueBatch& batch) { return batch.size() + 1; }

    explicit Queue(std::size_t valueLimit) : limit(valueLimit) {}

    const std::size_t limit;
    std::mutex mutex;
    std::condition_variable arrived;  // a refresh for a sleeping writer, a flush, the stop
    std::condition_variable drained;  // nothing waits any more, or the writer ended
    std::deque<Refresh> refreshes;
    std::size_t values = 0;  // in `refreshes`, each refresh counting one more
    std::uint64_t dropped = 0;  // since the writer last reported
    bool writing = false;
    bool sleeping = false;  // the writer waits to be woken
    bool stopping = false;
    bool ended = false;
    std::thread thread;
};

// Makes each refresh's lines and writes them to the day's file; lives on
// the writer thread.
class SessionRecorder::Writer {
public:
    explicit Writer(std::string target) : target_(std::move(target)), previous_(std::chrono::steady_clock::now()) {}

    void nameTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText);
    void write(const Queue::Refresh& refresh);
    void run(Queue& queue);

private:
    void appendValue(const TopicValue& value);
    void appendBatch(const ValueBatch& batch, SteadyTime received);

    std::string target_;
    std::vector<std::string> topicNames_;  // "NAME|FIELD" by topic id; empty: unknown
    std::string text_;  // the refresh's lines, reused
    RecordingFile file_;
    std::string day_;  // of the file written to, or of the one that failed
    std::string path_;  // the day's file
    bool failed_ = false;
    bool startPending_ = false;  // the file's next batch is the first of this run
    SteadyTime previous_;
};

SessionRecorder::SessionRecorder(std::string target, std::size_t queueLimit)
    : target_(std::move(target)),
      queue_(std::make_shared<Queue>(queueLimit)),
      writer_(std::make_unique<Writer>(target_)) {}

SessionRecorder::~SessionRecorder() {
    if (writer_) return;  // nothing was recorded: no writer thread
    std::unique_lock lock(queue_->mutex);
    queue_->stopping = true;
    queue_->arrived.notify_one();
    if (queue_->drained.wait_for(lock, kRecordingStopWait, [&] { return queue_->ended; })) {
        lock.unlock();
        queue_->thread.join();
    } else {
        queue_->thread.detach();
    }
}

std::string SessionRecorder::pathFor(const std::string& day) const { return dayFilePath(target_, day); }

void SessionRecorder::nameTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText) {
    if (writer_) writer_->nameTopic(topicId, topicName, fieldText);
}

void SessionRecorder::startWriter() {
    queue_->thread = std::thread([queue = queue_, writer = std::move(writer_)] { writer->run(*queue); });
}

void SessionRecorder::record(ValueBatch&& batch, const std::string& day) {
    const SteadyTime received = std::chrono::steady_clock::now();
    if (writer_) startWriter();
    const std::size_t weight = Queue::weightOf(batch);
    bool wake = false;
    {
        std::lock_guard lock(queue_->mutex);
        if (!queue_->refreshes.empty() && queue_->values + weight > queue_->limit) {
            ++queue_->dropped;
            return;  // the caller frees the batch as it would without recording
        }
        const bool quarterFull = queue_->values < queue_->limit / 4 && queue_->values + weight >= queue_->limit / 4;
        queue_->values += weight;
        queue_->refreshes.push_back({std::move(batch), received, day});
        wake = std::exchange(queue_->sleeping, false) || quarterFull;
    }
    if (wake) queue_->arrived.notify_one();
}

bool SessionRecorder::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(queue_->mutex);
    queue_->arrived.notify_one();
    return queue_->drained.wait_for(lock, timeout, [&] {
        return queue_->ended || (queue_->refreshes.empty() && !queue_->writing && queue_->dropped == 0);
    });
}

void SessionRecorder::Writer::run(Queue& queue) {
    std::unique_lock lock(queue.mutex);
    const auto work = [&] { return !queue.refreshes.empty() || queue.dropped > 0 || queue.stopping; };
    SteadyTime nextReport = SteadyTime::min();
    for (;;) {
        // While refreshes keep coming the writer looks for them every
        // kWriterRound, and is woken only after a quiet round (or for a
        // filling queue): a wake for each refresh would cost the update
        // thread a system call each time.
        if (!queue.arrived.wait_for(lock, kWriterRound, work)) {
            queue.sleeping = true;
            queue.arrived.wait(lock, work);
            queue.sleeping = false;
        }
        if (queue.refreshes.empty() && queue.dropped == 0) break;  // stopped, with everything written
        // Everything that waits is taken at once: one lock a round, not
        // one a refresh, which the update thread would have to wait for.
        std::deque<Queue::Refresh> taken;
        taken.swap(queue.refreshes);
        queue.values = 0;
        // Drops are said once the writer has caught up, and every
        // kBehindReportInterval while it has not.
        const auto now = std::chrono::steady_clock::now();
        const bool report = queue.dropped > 0 && (taken.empty() || now >= nextReport);
        const std::uint64_t dropped = report ? std::exchange(queue.dropped, 0) : 0;
        if (report) nextReport = now + kBehindReportInterval;
        queue.writing = true;
        lock.unlock();
        if (dropped > 0) logError((Text("Recording behind - ") << dropped << " refreshes dropped").str());
        for (const Queue::Refresh& refresh : taken) write(refresh);
        // The values are freed here: the batches were moved, not copied,
        // so the update thread pays nothing for them. (A COM reference
        // among them is released in the process's multithreaded apartment,
        // which the update thread keeps.)
        taken.clear();
        lock.lock();
        queue.writing = false;
        if (queue.refreshes.empty()) queue.drained.notify_all();
    }
    file_.close();
    queue.ended = true;
    queue.drained.notify_all();
}

void SessionRecorder::Writer::nameTopic(std::int32_t topicId, const std::string& topicName,
                                        const std::string& fieldText) {
    if (topicId < 0) return;
    if (static_cast<std::size_t>(topicId) >= topicNames_.size()) topicNames_.resize(topicId + 1);
    // A "|" or a line end in the strings cannot be told apart in a topic
    // line: such a topic is recorded under its id.
    const std::string name = topicName + "|" + fieldText;
    if (std::count(name.begin(), name.end(), '|') == 1 && !replay::needsHex(name)) topicNames_[topicId] = name;
}

void SessionRecorder::Writer::write(const Queue::Refresh& refresh) {
    const std::string day = refresh.day.empty() ? recordingDay() : refresh.day;
    if (day != day_) {
        file_.close();
        day_ = day;
        path_ = dayFilePath(target_, day);
        failed_ = false;
        startPending_ = true;
    }
    if (failed_) return;
    appendBatch(refresh.batch, refresh.received);
    if (file_.append(path_, text_)) {
        startPending_ = false;
        return;
    }
    failed_ = true;
    logError("Recording stopped - cannot write " + path_);
}

void SessionRecorder::Writer::appendBatch(const ValueBatch& batch, SteadyTime received) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(received - previous_).count();
    previous_ = received;
    text_.clear();
    if (startPending_) text_ += "# Tickora recording from " + platform::formatNow("%Y-%m-%d %H:%M:%S") + "\n";
    text_ += "wait ";
    appendNumber(text_, static_cast<std::int64_t>(waited));
    text_ += "\nbatch\n";
    for (const BatchEntry& entry : batch) {
        const auto id = static_cast<std::size_t>(entry.topicId);
        if (entry.topicId >= 0 && id < topicNames_.size() && !topicNames_[id].empty()) {
            text_ += "topic ";
            text_ += topicNames_[id];
            text_ += '|';
        } else {
            text_ += '@';
            appendNumber(text_, static_cast<std::int64_t>(entry.topicId));
            text_ += '|';
        }
        appendValue(entry.value);
        text_ += '\n';
    }
    text_ += "end\n";
}

void SessionRecorder::Writer::appendValue(const TopicValue& topicValue) {
    replay::appendValue(text_, topicValue.get());
}

}  // namespace tickora
