#include "servers/remote_server.h"

#include "base/console.h"
#include "base/error_log.h"
#include "base/failure.h"
#include "base/text.h"
#include "config/settings_file.h"
#include "platform/peer_gone.h"
#include "servers/remote_link.h"
#include "servers/remote_settings.h"
#include "servers/topic_strings.h"

namespace tickora::servers {
namespace {

// How long ServerStart waits for the broker, and how long one turn of the
// thread drives the connection before it looks at new topics.
constexpr std::chrono::milliseconds kOpenWait(3000);
constexpr std::chrono::milliseconds kTurn(50);
// A client connects a scrip's topics one by one; a scrip's values go out
// only once none came for this long, so that they go together (a client
// commits a trade with whatever fields came with its price).
constexpr std::chrono::milliseconds kSettleTime(200);

// Broker text on the console: no control characters, and not too much.
std::string printable(const std::string& text) {
    constexpr std::size_t kShown = 120;
    std::string shown = text.substr(0, kShown);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return text.size() > kShown ? shown + "..." : shown;
}

bool isPowerOfTen(std::uint64_t n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

}  // namespace

RemoteServer::RemoteServer(std::string settingsFile)
    : NotifyingServer(TopicValues::Keep::LatestPerTopic), settingsFile_(std::move(settingsFile)) {}

RemoteServer::~RemoteServer() { stopRunning(); }

bool RemoteServer::prepare() {
    std::optional<RemoteSettings> settings;
    try {
        settings = readRemoteSettings(SettingsFile(settingsFile_.empty() ? findSettingsFile() : settingsFile_));
    } catch (const Failure& failure) {
        if (!unreachableShown_) logError(failure.text());
        unreachableShown_ = true;
        return false;
    }
    link_ = std::make_unique<RemoteLink>(*settings);
    if (const auto failed = link_->open(kOpenWait)) {
        link_.reset();
        if (!unreachableShown_) logError("Remote broker not reachable - " + settings->broker.text() + " - " + *failed);
        unreachableShown_ = true;
        return false;
    }
    writeConsoleLine("Remote broker connected - " + settings->broker.text());
    unreachableShown_ = false;
    publisherOnline_.reset();
    platform::LockGuard lock(mutex_);
    lost_ = false;
    return true;
}

HRESULT RemoteServer::ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL*, VARIANT* pvarOut) {
    if (!strings) return E_POINTER;
    const auto texts = topicStrings(*strings);
    if (texts.size() != 2) return E_INVALIDARG;
    if (pvarOut) VariantInit(pvarOut);
    platform::LockGuard lock(mutex_);
    table_.connect(topicId, texts[0], texts[1]);
    connectedSince_.insert(texts[0]);
    lastConnect_ = std::chrono::steady_clock::now();
    return S_OK;
}

HRESULT RemoteServer::DisconnectData(LONG topicId) {
    platform::LockGuard lock(mutex_);
    table_.disconnect(topicId);
    untaken_.erase(topicId);
    return S_OK;
}

HRESULT RemoteServer::RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) {
    bool lost = false;
    {
        platform::LockGuard lock(mutex_);
        lost = lost_;
    }
    const HRESULT hr = NotifyingServer::RefreshData(topicCount, parrayOut);
    if (FAILED(hr)) return hr;
    {
        // The topics in the array are taken: their next values may follow.
        platform::LockGuard lock(mutex_);
        for (LONG topic = 0; topic < *topicCount; ++topic) {
            LONG index[] = {0, topic};
            platform::OwnedVariant id;
            if (SUCCEEDED(SafeArrayGetElement(*parrayOut, index, id.put())) && id.get().vt == VT_I4) {
                untaken_.erase(id.get().lVal);
            }
        }
        clientSlow_ = false;
        refreshed_.notifyAll();
    }
    // The values that came before the loss go first; then the client hears
    // of it as of a server that is gone.
    if (lost && *topicCount == 0) {
        SafeArrayDestroy(*parrayOut);
        *parrayOut = nullptr;
        return platform::kObjectDisconnected;
    }
    return hr;
}

HRESULT RemoteServer::Heartbeat(LONG* pfRes) {
    if (!pfRes) return E_POINTER;
    platform::LockGuard lock(mutex_);
    *pfRes = lost_ ? 0 : 1;
    return S_OK;
}

void RemoteServer::run() {
    RemoteLink::Received received;
    while (pause(std::chrono::milliseconds(0))) {
        if (!sendConnected()) return;
        received = {};
        const auto lostReason = link_->poll(kTurn, received);
        for (const auto& drop : received.drops) dropped(drop.topic, drop.reason);
        for (const auto& scrip : received.scrips) {
            if (!receive(scrip)) return;
        }
        if (received.publisherOnline && received.publisherOnline != publisherOnline_) {
            writeConsoleLine(*received.publisherOnline ? "Remote publisher online" : "Remote publisher offline");
            publisherOnline_ = received.publisherOnline;
        }
        if (lostReason) {
            lose(*lostReason);
            return;
        }
    }
}

bool RemoteServer::receive(const RemoteLink::Received::Scrip& received) {
    std::vector<TopicValues::Pending> values;
    RemoteTable::Stored stored = RemoteTable::Stored::Unchanged;
    {
        platform::LockGuard lock(mutex_);
        stored = table_.store(received.scrip, received.fields, received.ticker);
        if (stored == RemoteTable::Stored::Changed) {
            if (settling()) {
                connectedSince_.insert(received.scrip);
            } else {
                values = table_.valuesOf(received.scrip);
            }
        }
    }
    if (stored == RemoteTable::Stored::Refused) {
        dropped(received.topic,
                received.fields.size() > RemoteTable::kFieldLimit ? "too many fields" : "too many scrips");
    }
    return values.empty() || send(std::move(values));
}

bool RemoteServer::sendConnected() {
    std::set<std::string> scrips;
    {
        platform::LockGuard lock(mutex_);
        if (settling()) return true;
        // A scrip connected by its topic string and by its ticker goes out
        // once.
        for (const auto& name : connectedSince_) scrips.insert(table_.scripOf(name));
        connectedSince_.clear();
    }
    for (const auto& scrip : scrips) {
        std::vector<TopicValues::Pending> values;
        {
            platform::LockGuard lock(mutex_);
            values = table_.valuesOf(scrip);
        }
        if (!values.empty() && !send(std::move(values))) return false;
    }
    return true;
}

bool RemoteServer::settling() const { return std::chrono::steady_clock::now() - lastConnect_ < kSettleTime; }

bool RemoteServer::anyUntaken(const std::vector<TopicValues::Pending>& values) const {
    for (const auto& value : values) {
        if (untaken_.count(value.topicId) > 0) return true;
    }
    return false;
}

bool RemoteServer::send(std::vector<TopicValues::Pending> values) {
    {
        platform::LockGuard lock(mutex_);
        if (!clientSlow_ && anyUntaken(values)) {
            const auto deadline = std::chrono::steady_clock::now() + kTakeWait;
            while (anyUntaken(values) && refreshed_.waitUntil(mutex_, deadline)) {}
            // A client that refreshes seldom gets the latest values from now
            // on, until it refreshes again.
            clientSlow_ = anyUntaken(values);
        }
        // Marked before they are handed over: a refresh in between leaves
        // them marked, never the other way round.
        for (const auto& value : values) untaken_.insert(value.topicId);
    }
    return deliver(std::move(values));
}

void RemoteServer::dropped(const std::string& topic, const std::string& reason) {
    ++dropped_;
    if (!isPowerOfTen(dropped_)) return;
    logError(Text("Remote messages dropped - ")
             << dropped_ << " so far, last on " << printable(topic) << ": " << printable(reason));
}

void RemoteServer::lose(const std::string& reason) {
    logError("Remote broker lost - " + printable(reason));
    {
        platform::LockGuard lock(mutex_);
        lost_ = true;
    }
    // The client refreshes, takes what came before, and hears of the loss.
    deliver({});
}

}  // namespace tickora::servers
