#include "rtd/session_recorder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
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

}  // namespace

// One refresh, as it waits for the writer thread.
struct SessionRecorder::Refresh {
    ValueBatch batch;
    SteadyTime received;
    std::string day;  // of its file; empty: the local date when written

    std::size_t size() const { return batch.size(); }
};

// Makes each refresh's lines and writes them to the day's file; lives on
// the writer thread once the first refresh came.
class SessionRecorder::Writer : public BatchOutput<Refresh> {
public:
    explicit Writer(std::string target) : target_(std::move(target)), previous_(std::chrono::steady_clock::now()) {}

    void nameTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText);
    // A file that cannot be written is reported, and the refresh left out:
    // the recording never waits for it.
    bool write(Refresh& refresh) override;
    void end() override { file_.close(); }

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
    : target_(std::move(target)), queueLimit_(queueLimit), writer_(std::make_unique<Writer>(target_)) {}

// The writer's own stop: what waits is written, for at most
// kRecordingStopWait.
SessionRecorder::~SessionRecorder() = default;

std::string SessionRecorder::pathFor(const std::string& day) const { return dayFilePath(target_, day); }

void SessionRecorder::nameTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText) {
    if (writer_) writer_->nameTopic(topicId, topicName, fieldText);
}

void SessionRecorder::record(ValueBatch&& batch, const std::string& day) {
    const SteadyTime received = std::chrono::steady_clock::now();
    if (!queue_) {
        BoundedWriterOptions options;
        options.output = "Recording";
        options.items = "values";
        options.droppedBatches = "refreshes";
        options.limit = queueLimit_;
        options.batchWeight = 1;  // a refresh without values is a batch in the file all the same
        options.round = kWriterRound;
        options.stopWait = kRecordingStopWait;
        queue_ = std::make_unique<BoundedWriter<Refresh>>(std::move(writer_), std::move(options));
    }
    // A refresh without room is freed here, as it would be without
    // recording; one written is freed on the writer thread, so the update
    // thread pays nothing for it. (A COM reference among its values is
    // released in the process's multithreaded apartment, which the update
    // thread keeps.)
    Refresh refresh{std::move(batch), received, day};
    queue_->write(std::move(refresh));
}

bool SessionRecorder::flush(std::chrono::milliseconds timeout) { return !queue_ || queue_->flush(timeout); }

Backlog SessionRecorder::backlog() const { return queue_ ? queue_->backlog() : Backlog{}; }

void SessionRecorder::Writer::nameTopic(std::int32_t topicId, const std::string& topicName,
                                        const std::string& fieldText) {
    if (topicId < 0) return;
    if (static_cast<std::size_t>(topicId) >= topicNames_.size()) topicNames_.resize(topicId + 1);
    // A "|" or a line end in the strings cannot be told apart in a topic
    // line: such a topic is recorded under its id.
    const std::string name = topicName + "|" + fieldText;
    if (std::count(name.begin(), name.end(), '|') == 1 && !replay::needsHex(name)) topicNames_[topicId] = name;
}

bool SessionRecorder::Writer::write(Refresh& refresh) {
    const std::string day = refresh.day.empty() ? recordingDay() : refresh.day;
    if (day != day_) {
        file_.close();
        day_ = day;
        path_ = dayFilePath(target_, day);
        failed_ = false;
        startPending_ = true;
    }
    if (failed_) return true;
    appendBatch(refresh.batch, refresh.received);
    if (file_.append(path_, text_)) {
        startPending_ = false;
        return true;
    }
    failed_ = true;
    logError("Recording stopped - cannot write " + path_);
    return true;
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
