#include "servers/replay_server.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "base/console.h"
#include "base/text.h"
#include "platform/peer_gone.h"
#include "servers/topic_strings.h"

namespace tickora::servers {
namespace {

constexpr std::chrono::milliseconds kSettleTime(300);

// The "die" lines the process's replay servers have played: a server made
// after a death plays on from there, as a restarted broker terminal would.
std::atomic<int> deathsPlayed{0};

std::size_t stepAfterDeath(const ReplayScript& script, int death) {
    std::size_t step = 0;
    for (int seen = 0; seen < death && step < script.steps.size(); ++step) {
        const auto* fault = std::get_if<ReplayFault>(&script.steps[step]);
        if (fault && fault->kind == ReplayFault::Kind::Die) ++seen;
    }
    return step;
}

}  // namespace

std::string replayScriptPath() {
    const char* path = std::getenv("TICKORA_REPLAY");
    return path && *path ? path : "replay.txt";
}

ReplayServer::ReplayServer() = default;

ReplayServer::~ReplayServer() { stopRunning(); }

bool ReplayServer::prepare() {
    const std::string path = replayScriptPath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!reported_) writeConsoleLine("Replay script " + path + " cannot be read");
        reported_ = true;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = parseReplayScript(text.str());
    if (const auto* error = std::get_if<ReplayError>(&parsed)) {
        if (!reported_)
            writeConsoleLine(Text("Replay script ") << path << " line " << error->line << ": " << error->problem);
        reported_ = true;
        return false;
    }
    script_ = std::move(std::get<ReplayScript>(parsed));
    if (script_.cutShortAt > 0 && !reported_) {
        writeConsoleLine(Text("Replay script ") << path << " line " << script_.cutShortAt
                                                << ": cut short - played up to the last whole batch");
        reported_ = true;
    }
    firstStep_ = stepAfterDeath(script_, deathsPlayed.load());
    if (startAttempts_++ < script_.refusedStarts) return false;
    platform::LockGuard lock(mutex_);
    placeOfTopic_.clear();
    for (std::uint32_t place = 0; place < script_.topics.size(); ++place) {
        placeOfTopic_.emplace(std::pair(script_.topics[place].name, script_.topics[place].field), place);
    }
    idOfPlace_.assign(script_.topics.size(), std::nullopt);
    placeOfId_.clear();
    ready_.clear();
    lastConnect_ = std::chrono::steady_clock::now();
    return true;
}

void ReplayServer::journal(const std::string& line) {
    if (script_.journalPath.empty()) return;
    std::ofstream(script_.journalPath, std::ios::app) << line << '\n';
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
    for (const auto& refused : script_.refusedTopics) {
        if (refused.first == texts[0] && refused.second == texts[1]) return E_FAIL;
    }
    // Only the script's topics can have values; their ids are kept by place.
    if (const auto place = placeOfTopic_.find({texts[0], texts[1]}); place != placeOfTopic_.end()) {
        if (const auto& previous = idOfPlace_[place->second]) placeOfId_.erase(*previous);
        idOfPlace_[place->second] = topicId;
        placeOfId_[topicId] = place->second;
    }
    lastConnect_ = std::chrono::steady_clock::now();
    if (pvarOut) VariantInit(pvarOut);
    return S_OK;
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
    if (const auto place = placeOfId_.find(topicId); place != placeOfId_.end()) {
        idOfPlace_[place->second].reset();
        placeOfId_.erase(place);
    }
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
    if (!waitForSubscriptions()) return;
    std::size_t first = firstStep_;
    // A server made after a death lays its arrays out as the one before.
    for (std::size_t at = 0; at < first; ++at) {
        if (std::holds_alternative<ReplayTranspose>(script_.steps[at])) topicsAlongFirst_.store(true);
    }
    do {
        for (std::size_t at = std::exchange(first, 0); at < script_.steps.size(); ++at) {
            const ReplayStep& step = script_.steps[at];
            if (std::holds_alternative<ReplayTranspose>(step)) {
                topicsAlongFirst_.store(true);
            } else if (const auto* wait = std::get_if<ReplayWait>(&step)) {
                if (script_.pace == 0) continue;
                const auto scaled = std::chrono::duration<double, std::milli>(wait->milliseconds * script_.pace);
                if (!pause(std::chrono::duration_cast<std::chrono::milliseconds>(scaled))) return;
            } else if (const auto* fault = std::get_if<ReplayFault>(&step)) {
                // At pace 0 the batch before is taken first, so that the
                // fault meets the refresh after it.
                if (script_.pace == 0 && !waitUntilTaken()) return;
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
                if (script_.pace == 0 && !waitUntilTaken()) return;
                if (!play(std::move(array))) return;
            }
        }
    } while (script_.repeat && pause(std::chrono::milliseconds(0)));
}

}  // namespace tickora::servers
