#include "servers/simulator_server.h"

#include "platform/clock.h"
#include "servers/topic_strings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace tickora::servers {
namespace {

double environmentNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && value > 0 ? value : fallback;
}

platform::OwnedVariant doubleValue(double value) {
    platform::OwnedVariant variant;
    variant.get().vt = VT_R8;
    variant.get().dblVal = value;
    return variant;
}

platform::OwnedVariant integerValue(long long value) {
    platform::OwnedVariant variant;
    variant.get().vt = VT_I4;
    variant.get().lVal = static_cast<LONG>(value);
    return variant;
}

platform::OwnedVariant textValue(const std::string& text) {
    platform::OwnedVariant variant;
    variant.get().vt = VT_BSTR;
    variant.get().bstrVal = platform::OwnedBstr(text).release();
    return variant;
}

std::string timeOfDay() {
    const std::tm now = platform::clock().now().calendar;
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &now);
    return text;
}

double roundToTick(double price) { return std::round(price * 20) / 20; }

}  // namespace

SimulatorRate SimulatorRate::fromEnvironment() {
    SimulatorRate rate;
    rate.tradesPerSecond = environmentNumber("TICKORA_SIMULATOR_RATE", rate.tradesPerSecond);
    rate.intervalMs = static_cast<int>(environmentNumber("TICKORA_SIMULATOR_INTERVAL", rate.intervalMs));
    return rate;
}

SimulatorServer::SimulatorServer() : rate_(SimulatorRate::fromEnvironment()), random_(std::random_device{}()) {}

SimulatorServer::~SimulatorServer() {
    stopRunning();
    if (callback_) callback_->Release();
}

HRESULT SimulatorServer::ServerStart(IRTDUpdateEvent* callback, LONG* pfRes) {
    if (!pfRes) return E_POINTER;
    if (!callback) {
        *pfRes = 0;
        return E_POINTER;
    }
    stopRunning();
    {
        std::lock_guard lock(mutex_);
        callback->AddRef();
        if (callback_) callback_->Release();
        callback_ = callback;
        running_ = true;
    }
    thread_ = std::thread([this] { run(); });
    *pfRes = 1;
    return S_OK;
}

HRESULT SimulatorServer::ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL*, VARIANT* pvarOut) {
    if (!strings) return E_POINTER;
    const auto texts = topicStrings(*strings);
    if (texts.size() != 2) return E_INVALIDARG;
    static const std::map<std::string, Quantity> known = {
        {"Last Traded Price", Quantity::Price}, {"Last Trade Time", Quantity::Time},
        {"Volume Traded Today", Quantity::Volume}, {"Open Interest", Quantity::OpenInterest},
        {"Best Buy Rate", Quantity::Bid},       {"Best Sell Rate", Quantity::Ask},
        {"Best Buy Qty", Quantity::BidQty},     {"Best Sell Qty", Quantity::AskQty},
    };
    std::lock_guard lock(mutex_);
    Instrument& instrument = instruments_[texts[0]];
    if (instrument.price == 0) {
        instrument.price = roundToTick(std::uniform_real_distribution<double>(100, 2000)(random_));
        instrument.volume = std::uniform_int_distribution<long long>(10000, 500000)(random_);
        instrument.openInterest = std::uniform_int_distribution<long long>(1000, 90000)(random_);
    }
    const auto quantity = known.find(texts[1]);
    if (quantity != known.end()) {
        instrument.topics[quantity->second] = topicId;
        topicById_[topicId] = {texts[0], quantity->second};
    }
    if (pvarOut) VariantInit(pvarOut);
    return S_OK;
}

HRESULT SimulatorServer::RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) {
    return values_.takeArray(topicCount, parrayOut);
}

HRESULT SimulatorServer::DisconnectData(LONG topicId) {
    std::lock_guard lock(mutex_);
    const auto found = topicById_.find(topicId);
    if (found == topicById_.end()) return S_OK;
    instruments_[found->second.first].topics.erase(found->second.second);
    topicById_.erase(found);
    return S_OK;
}

HRESULT SimulatorServer::ServerTerminate() {
    stopRunning();
    std::lock_guard lock(mutex_);
    if (callback_) callback_->Release();
    callback_ = nullptr;
    return S_OK;
}

void SimulatorServer::stopRunning() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void SimulatorServer::trade(Instrument& instrument, std::vector<TopicValues::Pending>& values) {
    const auto has = [&](Quantity quantity) { return instrument.topics.count(quantity) != 0; };
    const auto topic = [&](Quantity quantity) { return instrument.topics.at(quantity); };
    std::normal_distribution<double> step(0, instrument.price * 0.0005);
    instrument.price = std::max(0.05, roundToTick(instrument.price + step(random_)));
    instrument.volume += std::uniform_int_distribution<int>(1, 50)(random_) * 25;
    if (std::uniform_int_distribution<int>(0, 9)(random_) == 0) {
        instrument.openInterest += std::uniform_int_distribution<int>(-10, 10)(random_) * 25;
    }
    const double spread = 0.05 * std::uniform_int_distribution<int>(1, 3)(random_);
    // Values go out in a server's usual order; the client sorts them.
    if (has(Quantity::Bid)) values.push_back({topic(Quantity::Bid), doubleValue(roundToTick(instrument.price - spread))});
    if (has(Quantity::Ask)) values.push_back({topic(Quantity::Ask), doubleValue(roundToTick(instrument.price + spread))});
    if (has(Quantity::BidQty)) {
        values.push_back({topic(Quantity::BidQty), integerValue(std::uniform_int_distribution<int>(1, 40)(random_) * 25)});
    }
    if (has(Quantity::AskQty)) {
        values.push_back({topic(Quantity::AskQty), integerValue(std::uniform_int_distribution<int>(1, 40)(random_) * 25)});
    }
    if (has(Quantity::OpenInterest)) values.push_back({topic(Quantity::OpenInterest), integerValue(instrument.openInterest)});
    if (has(Quantity::Volume)) values.push_back({topic(Quantity::Volume), integerValue(instrument.volume)});
    if (has(Quantity::Time)) values.push_back({topic(Quantity::Time), textValue(timeOfDay())});
    if (has(Quantity::Price)) values.push_back({topic(Quantity::Price), doubleValue(instrument.price)});
}

void SimulatorServer::run() {
    const auto interval = std::chrono::milliseconds(std::max(1, rate_.intervalMs));
    const double tradesPerInterval = rate_.tradesPerSecond * interval.count() / 1000.0;
    double owed = 0;
    std::unique_lock lock(mutex_);
    while (running_) {
        if (changed_.wait_for(lock, interval, [this] { return !running_; })) break;
        std::vector<Instrument*> active;
        for (auto& [name, instrument] : instruments_) {
            if (!instrument.topics.empty()) active.push_back(&instrument);
        }
        if (active.empty()) continue;
        // At most one trade per instrument and notification, as a terminal
        // sends them; what does not fit waits for the next interval.
        owed = std::min(owed + tradesPerInterval, static_cast<double>(active.size()) + tradesPerInterval);
        std::shuffle(active.begin(), active.end(), random_);
        std::vector<TopicValues::Pending> values;
        for (std::size_t i = 0; owed >= 1 && i < active.size(); ++i, owed -= 1) trade(*active[i], values);
        if (values.empty() || !callback_) continue;
        values_.addAll(std::move(values));
        IRTDUpdateEvent* callback = callback_;
        callback->AddRef();
        lock.unlock();
        const HRESULT hr = callback->UpdateNotify();
        callback->Release();
        lock.lock();
        // A client that has gone away gets no more notifications.
        if (FAILED(hr)) running_ = false;
    }
}

}  // namespace tickora::servers
