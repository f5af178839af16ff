#include "servers/replay_server.h"

#include <cstdlib>
#include <cstring>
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

platform::OwnedVariant toVariant(const ReplayValue& value) {
    using Type = ReplayValue::Type;
    platform::OwnedVariant variant;
    VARIANT& v = variant.get();
    switch (value.type) {
        case Type::I4: return platform::OwnedVariant::ofInteger(value.integer);
        case Type::R8: return platform::OwnedVariant::ofDouble(value.real);
        case Type::Str: return platform::OwnedVariant::ofText(value.text);
        case Type::Null: v.vt = VT_NULL; break;
        case Type::Bool:
            v.vt = VT_BOOL;
            v.boolVal = value.boolean ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case Type::Empty: break;
        case Type::Other:
            std::memset(&v, 0, sizeof v);
            v.vt = value.otherType;
            break;
    }
    return variant;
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
    topicIds_[{texts[0], texts[1]}] = topicId;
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
    if (fault == ReplayFault::Kind::MalformedRefresh) {
        if (!topicCount || !parrayOut) return E_POINTER;
        *topicCount = 0;
        *parrayOut = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        return S_OK;
    }
    return NotifyingServer::RefreshData(topicCount, parrayOut);
}

HRESULT ReplayServer::DisconnectData(LONG topicId) {
    if (dead()) return platform::kObjectDisconnected;
    journal(Text("DisconnectData ") << topicId);
    platform::LockGuard lock(mutex_);
    for (auto it = topicIds_.begin(); it != topicIds_.end(); ++it) {
        if (it->second == topicId) {
            topicIds_.erase(it);
            break;
        }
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

std::vector<TopicValues::Pending> ReplayServer::valuesOf(const ReplayBatch& batch) {
    platform::LockGuard lock(mutex_);
    std::vector<TopicValues::Pending> values;
    for (const ReplayItem& item : batch.items) {
        if (item.byRawId) {
            values.push_back({item.rawId, toVariant(item.value)});
            continue;
        }
        const auto topic = topicIds_.find({item.topicName, item.fieldText});
        if (topic != topicIds_.end()) values.push_back({topic->second, toVariant(item.value)});
    }
    return values;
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
        if (std::holds_alternative<ReplayTranspose>(script_.steps[at])) layTopicsAlongTheFirstDimension();
    }
    do {
        for (std::size_t at = std::exchange(first, 0); at < script_.steps.size(); ++at) {
            const ReplayStep& step = script_.steps[at];
            if (std::holds_alternative<ReplayTranspose>(step)) {
                layTopicsAlongTheFirstDimension();
            } else if (const auto* wait = std::get_if<ReplayWait>(&step)) {
                if (script_.pace == 0) continue;
                const auto scaled = std::chrono::duration<double, std::milli>(wait->milliseconds * script_.pace);
                if (!pause(std::chrono::duration_cast<std::chrono::milliseconds>(scaled))) return;
            } else if (const auto* fault = std::get_if<ReplayFault>(&step);
                       fault && fault->kind == ReplayFault::Kind::Die) {
                ++deathsPlayed;
                dead_.store(true);
                deliver({});  // the client's next call finds the server gone
                return;
            } else if (fault) {
                {
                    platform::LockGuard lock(mutex_);
                    armedFault_ = fault->kind;
                }
                // A failing refresh waits for the next batch's notification,
                // whose values then stay here; a malformed one comes at once.
                if (fault->kind == ReplayFault::Kind::MalformedRefresh && !deliver({})) return;
            } else if (!deliver(valuesOf(std::get<ReplayBatch>(step)))) {
                return;
            } else if (script_.pace == 0 && !waitUntilTaken()) {
                // As fast as the client reads, and no faster: batches merged
                // into one refresh would leave only each topic's last value.
                return;
            }
        }
    } while (script_.repeat && pause(std::chrono::milliseconds(0)));
}

}  // namespace tickora::servers
