#include "servers/replay_server.h"

#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>

#include "base/console.h"
#include "base/text.h"
#include "platform/peer_gone.h"
#include "servers/topic_strings.h"

namespace tickora::servers {
namespace {

constexpr std::chrono::milliseconds kSettleTime(300);
// How long a step that is not read yet is waited for before the server
// looks whether it is being stopped.
constexpr std::chrono::milliseconds kReadingLate(20);

// The "die" lines the process's replay servers have played: a server made
// after a death plays on from there, as a restarted broker terminal would.
std::atomic<int> deathsPlayed{0};

}  // namespace

std::string replayScriptPath() {
    const char* path = std::getenv("TICKORA_REPLAY");
    return path && *path ? path : "replay.txt";
}

ReplayServer::ReplayServer() = default;

ReplayServer::~ReplayServer() { stopRunning(); }

bool ReplayServer::prepare() {
    path_ = replayScriptPath();
    reader_ = ReplayScriptReader::ofFile(path_);
    if (!reader_) {
        if (!reported_) writeConsoleLine("Replay script " + path_ + " cannot be read");
        reported_ = true;
        return false;
    }
    {
        // The script's places begin again with this reading.
        platform::LockGuard lock(mutex_);
        for (auto topic = topics_.begin(); topic != topics_.end();) {
            topic->second.place.reset();
            topic = topic->second.id ? std::next(topic) : topics_.erase(topic);
        }
        idOfPlace_.clear();
        ready_.clear();
        lastConnect_ = std::chrono::steady_clock::now();
    }
    placesKnown_ = 0;
    // A server made after a death plays on after it, its arrays laid out
    // as the one before.
    bool transposed = false;
    for (int seen = 0, deaths = deathsPlayed.load(); seen < deaths;) {
        reader_->readAhead(kReplayReadAhead);
        const std::optional<ReplayStep> step = reader_->take();
        if (!step) break;
        transposed = transposed || std::holds_alternative<ReplayTranspose>(*step);
        const auto* fault = std::get_if<ReplayFault>(&*step);
        if (fault && fault->kind == ReplayFault::Kind::Die) ++seen;
    }
    topicsAlongFirst_.store(transposed);
    reader_->readAhead(kReplayReadAhead);
    learnTopics(reader_->script().topics);
    if (!reportEnd(*reader_)) return false;
    const ReplayScript& script = reader_->script();
    refusedTopics_ = script.refusedTopics;
    journalPath_ = script.journalPath;
    pace_ = script.pace;
    return startAttempts_++ >= script.refusedStarts;
}

void ReplayServer::learnTopics(const std::vector<ReplayTopic>& named) {
    if (named.size() == placesKnown_) return;
    platform::LockGuard lock(mutex_);
    for (; placesKnown_ < named.size(); ++placesKnown_) {
        Topic& topic = topics_[{named[placesKnown_].name, named[placesKnown_].field}];
        topic.place = static_cast<std::uint32_t>(placesKnown_);
        idOfPlace_.push_back(topic.id);
    }
}

bool ReplayServer::reportEnd(const ReplayScriptReader& reader) {
    if (const auto& error = reader.error()) {
        if (!reported_)
            writeConsoleLine(Text("Replay script ") << path_ << " line " << error->line << ": " << error->problem);
        reported_ = true;
        return false;
    }
    const int cutShortAt = reader.script().cutShortAt;
    if (reader.ended() && cutShortAt > 0 && !reported_) {
        writeConsoleLine(Text("Replay script ")
                         << path_ << " line " << cutShortAt << ": cut short - played up to the last whole batch");
        reported_ = true;
    }
    return true;
}

void ReplayServer::journal(const std::string& line) {
    if (journalPath_.empty()) return;
    std::ofstream(journalPath_, std::ios::app) << line << '\n';
}

HRESULT ReplayServer::ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL*, VARIANT* pvarOut) {
    if (dead()) return platform::kObjectDisconnected;
    if (!strings) return E_POINTER;
    std::string passed;
    for (const auto& text : topicStrings(*strings, false)) passed += (passed.empty() ? "" : "|") + text;
    journal(Text("ConnectData ") << topicId << " " << passed);
    const auto texts = topicStrings(*strings);
    if (texts.size() != 2) return E_INVALIDARG;
    platform::LockGuard lock(mutex_);
    for (const auto& refused : refusedTopics_) {
        if (refused.first == texts[0] && refused.second == texts[1]) return E_FAIL;
    }
    // Every connected topic is kept by its strings: the script may name it
    // further on. Those it has named have their ids kept by place.
    forget(topicId);
    const auto topic = topics_.try_emplace({texts[0], texts[1]}).first;
    if (topic->second.id) topicOfId_.erase(*topic->second.id);
    topic->second.id = topicId;
    topicOfId_[topicId] = topic;
    if (topic->second.place) idOfPlace_[*topic->second.place] = topicId;
    lastConnect_ = std::chrono::steady_clock::now();
    if (pvarOut) VariantInit(pvarOut);
    return S_OK;
}

void ReplayServer::forget(LONG topicId) {
    const auto found = topicOfId_.find(topicId);
    if (found == topicOfId_.end()) return;
    const Topics::iterator topic = found->second;
    topicOfId_.erase(found);
    topic->second.id.reset();
    if (topic->second.place) {
        idOfPlace_[*topic->second.place].reset();
    } else {
        topics_.erase(topic);
    }
}

HRESULT ReplayServer::RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) {
    if (dead()) return platform::kObjectDisconnected;
    std::optional<ReplayFault::Kind> fault;
    {
        platform::LockGuard lock(mutex_);
        fault.swap(armedFault_);
    }
    if (fault == ReplayFault::Kind::FailRefresh) return E_FAIL;
    if (fault == ReplayFault::Kind::HangRefresh) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (!topicCount || !parrayOut) return E_POINTER;
    if (fault == ReplayFault::Kind::MalformedRefresh) {
        *topicCount = 0;
        *parrayOut = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        return S_OK;
    }
    std::deque<ReplayArray> ready;
    {
        platform::LockGuard lock(mutex_);
        ready.swap(ready_);
    }
    taken();
    ReplayArray merged = mergedArray(ready, topicsAlongFirst_.load());
    if (!merged.array) return E_OUTOFMEMORY;
    *topicCount = merged.topics;
    *parrayOut = merged.array.release();
    return S_OK;
}

HRESULT ReplayServer::DisconnectData(LONG topicId) {
    if (dead()) return platform::kObjectDisconnected;
    journal(Text("DisconnectData ") << topicId);
    platform::LockGuard lock(mutex_);
    forget(topicId);
    return S_OK;
}

HRESULT ReplayServer::Heartbeat(LONG* pfRes) {
    if (dead()) return platform::kObjectDisconnected;
    return NotifyingServer::Heartbeat(pfRes);
}

HRESULT ReplayServer::ServerTerminate() {
    if (dead()) return platform::kObjectDisconnected;
    journal("ServerTerminate");
    return NotifyingServer::ServerTerminate();
}

ReplayArray ReplayServer::arrayOf(const ReplayBatch& batch) {
    batchIds_.clear();
    batchValues_.clear();
    {
        platform::LockGuard lock(mutex_);
        for (const ReplayItem& item : batch.items) {
            const std::optional<LONG> id = item.byRawId ? std::optional<LONG>(item.rawId) : idOfPlace_[item.topic];
            if (!id) continue;
            batchIds_.push_back(*id);
            batchValues_.push_back(&item.value);
        }
    }
    return replayArrayOf(batchIds_, batchValues_, topicsAlongFirst_.load());
}

bool ReplayServer::play(ReplayArray array) {
    {
        platform::LockGuard lock(mutex_);
        ready_.push_back(std::move(array));
    }
    return deliver({});
}

bool ReplayServer::waitForSubscriptions() {
    for (;;) {
        std::chrono::steady_clock::time_point settled;
        {
            platform::LockGuard lock(mutex_);
            settled = lastConnect_ + kSettleTime;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= settled) return true;
        if (!pause(std::chrono::duration_cast<std::chrono::milliseconds>(settled - now) +
                   std::chrono::milliseconds(1))) {
            return false;
        }
    }
}

void ReplayServer::run() {
    // The next steps are read while the client connects, and then while it
    // folds the batches before.
    ReplayReadAhead ahead(std::move(reader_), kReplayReadAhead);
    if (!waitForSubscriptions()) return;
    std::optional<ReplayStep> next;
    for (;;) {
        const auto took = ahead.take(next, std::chrono::steady_clock::now() + kReadingLate);
        if (took == ReplayReadAhead::Next::Later) {
            if (!pause(std::chrono::milliseconds(0))) return;
            continue;
        }
        if (took == ReplayReadAhead::Next::End) {
            if (!reportEnd(ahead.reader()) || !ahead.reader().script().repeat) return;
            if (!pause(std::chrono::milliseconds(0)) || !ahead.rewind()) return;
            continue;
        }
        learnTopics(ahead.topics());
        const ReplayStep& step = *next;
        if (std::holds_alternative<ReplayTranspose>(step)) {
            topicsAlongFirst_.store(true);
        } else if (const auto* wait = std::get_if<ReplayWait>(&step)) {
            if (pace_ == 0) continue;
            const auto scaled = std::chrono::duration<double, std::milli>(wait->milliseconds * pace_);
            if (!pause(std::chrono::duration_cast<std::chrono::milliseconds>(scaled))) return;
        } else if (const auto* fault = std::get_if<ReplayFault>(&step)) {
            // At pace 0 the batch before is taken first, so that the
            // fault meets the refresh after it.
            if (pace_ == 0 && !waitUntilTaken()) return;
            if (fault->kind == ReplayFault::Kind::Die) {
                ++deathsPlayed;
                dead_.store(true);
                deliver({});  // the client's next call finds the server gone
                return;
            }
            {
                platform::LockGuard lock(mutex_);
                armedFault_ = fault->kind;
            }
            // A failing refresh waits for the next batch's notification,
            // whose values then stay here; a malformed one comes at once.
            if (fault->kind == ReplayFault::Kind::MalformedRefresh && !deliver({})) return;
        } else {
            ReplayArray array = arrayOf(std::get<ReplayBatch>(step));
            // At pace 0, as fast as the client reads and no faster:
            // batches merged into one refresh would leave only each
            // topic's last value. The next array is made while the
            // client folds the one before.
            if (pace_ == 0 && !waitUntilTaken()) return;
            if (!play(std::move(array))) return;
        }
    }
}

}  // namespace tickora::servers
