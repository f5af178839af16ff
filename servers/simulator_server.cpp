#include "servers/simulator_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "servers/topic_strings.h"

namespace tickora::servers {
namespace {

double environmentNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && value > 0 ? value : fallback;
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

// A terminal keeps the latest value of each topic for its client.
SimulatorServer::SimulatorServer()
    : NotifyingServer(TopicValues::Keep::LatestPerTopic),
      rate_(SimulatorRate::fromEnvironment()),
      random_(std::random_device{}()) {}

SimulatorServer::~SimulatorServer() { stopRunning(); }

HRESULT SimulatorServer::ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL*, VARIANT* pvarOut) {
    if (!strings) return E_POINTER;
    const auto texts = topicStrings(*strings);
    if (texts.size() != 2) return E_INVALIDARG;
    static const std::map<std::string, Quantity> known = {
        {"Last Traded Price", Quantity::Price},    {"Last Trade Time", Quantity::Time},
        {"Volume Traded Today", Quantity::Volume}, {"Open Interest", Quantity::OpenInterest},
        {"Best Buy Rate", Quantity::Bid},          {"Best Sell Rate", Quantity::Ask},
        {"Best Buy Qty", Quantity::BidQty},        {"Best Sell Qty", Quantity::AskQty},
    };
    platform::LockGuard lock(mutex_);
    Instrument& instrument = instruments_[texts[0]];
    if (instrument.price == 0) {
        instrument.price = roundToTick(std::uniform_real_distribution<double>(100, 2000)(random_));
        instrument.volume = std::uniform_int_distribution<long long>(10000, 500000)(random_);
        instrument.openInterest = std::uniform_int_distribution<long long>(1000, 90000)(random_);
    }
    const auto quantity = known.find(texts[1]);
    if (quantity != known.end()) {
        instrument.topics[static_cast<std::size_t>(quantity->second)] = topicId;
        topicById_.set(topicId, {&instrument, quantity->second});
    }
    if (pvarOut) VariantInit(pvarOut);
    return S_OK;
}

HRESULT SimulatorServer::DisconnectData(LONG topicId) {
    platform::LockGuard lock(mutex_);
    const Placement* found = topicById_.find(topicId);
    if (!found) return S_OK;
    std::optional<LONG>& topic = found->instrument->topics[static_cast<std::size_t>(found->quantity)];
    if (topic == topicId) topic.reset();
    topicById_.erase(topicId);
    return S_OK;
}

void SimulatorServer::trade(Instrument& instrument, std::vector<TopicValues::Pending>& values) {
    using platform::OwnedVariant;
    const auto send = [&](Quantity quantity, OwnedVariant value) {
        const std::optional<LONG>& topic = instrument.topics[static_cast<std::size_t>(quantity)];
        if (topic) values.push_back({*topic, std::move(value)});
    };
    const auto quantityOfLots = [](std::mt19937& random) {
        return static_cast<LONG>(std::uniform_int_distribution<int>(1, 40)(random) * 25);
    };

    std::normal_distribution<double> step(0, instrument.price * 0.0005);
    instrument.price = std::max(0.05, roundToTick(instrument.price + step(random_)));
    instrument.volume += std::uniform_int_distribution<int>(1, 50)(random_) * 25;
    if (std::uniform_int_distribution<int>(0, 9)(random_) == 0) {
        instrument.openInterest += std::uniform_int_distribution<int>(-10, 10)(random_) * 25;
    }
    const double spread = 0.05 * std::uniform_int_distribution<int>(1, 3)(random_);
    // Values go out in a server's usual order; the client sorts them.
    send(Quantity::Bid, OwnedVariant::ofDouble(roundToTick(instrument.price - spread)));
    send(Quantity::Ask, OwnedVariant::ofDouble(roundToTick(instrument.price + spread)));
    send(Quantity::BidQty, OwnedVariant::ofInteger(quantityOfLots(random_)));
    send(Quantity::AskQty, OwnedVariant::ofInteger(quantityOfLots(random_)));
    send(Quantity::OpenInterest, OwnedVariant::ofInteger(static_cast<LONG>(instrument.openInterest)));
    send(Quantity::Volume, OwnedVariant::ofInteger(static_cast<LONG>(instrument.volume)));
    send(Quantity::Time, OwnedVariant::ofText(timeOfDay()));
    send(Quantity::Price, OwnedVariant::ofDouble(instrument.price));
}

std::vector<TopicValues::Pending> SimulatorServer::tradeRound(double& owed, double tradesPerRound) {
    std::vector<Instrument*> active;
    for (auto& [name, instrument] : instruments_) {
        if (instrument.quoted()) active.push_back(&instrument);
    }
    std::vector<TopicValues::Pending> values;
    if (active.empty()) return values;
    // What does not fit in this round waits for the next one.
    owed = std::min(owed + tradesPerRound, static_cast<double>(active.size()) + tradesPerRound);
    std::shuffle(active.begin(), active.end(), random_);
    for (std::size_t i = 0; owed >= 1 && i < active.size(); ++i, owed -= 1) trade(*active[i], values);
    return values;
}

void SimulatorServer::run() {
    const auto interval = std::chrono::milliseconds(std::max(1, rate_.intervalMs));
    const double tradesPerRound = rate_.tradesPerSecond * static_cast<double>(interval.count()) / 1000.0;
    double owed = 0;
    while (pause(interval)) {
        std::vector<TopicValues::Pending> values;
        {
            platform::LockGuard lock(mutex_);
            values = tradeRound(owed, tradesPerRound);
        }
        if (!values.empty() && !deliver(std::move(values))) return;
    }
}

}  // namespace tickora::servers
