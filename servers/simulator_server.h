#pragma once
// "Tickora.Simulator": random-walk trades and quotes for every topic it is
// given, so that Tickora can be tried without a broker terminal.
//
// Field texts it answers (case as written): "Last Traded Price",
// "Last Trade Time", "Volume Traded Today", "Open Interest",
// "Best Buy Rate", "Best Sell Rate", "Best Buy Qty", "Best Sell Qty".
// Other field texts connect but never get a value.
//
// Rate: TICKORA_SIMULATOR_RATE trades per second over all scrips (default
// 20), delivered every TICKORA_SIMULATOR_INTERVAL milliseconds (default 100);
// each scrip trades at most once per delivery.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "servers/notifying_server.h"
#include "servers/topic_table.h"

namespace tickora::servers {

inline constexpr const char* kSimulatorProgId = "Tickora.Simulator";
// {6F1D2C3A-8B47-4E55-9A61-2C7E5B0D4A11}
inline constexpr CLSID CLSID_TickoraSimulator = {
    0x6F1D2C3A, 0x8B47, 0x4E55, {0x9A, 0x61, 0x2C, 0x7E, 0x5B, 0x0D, 0x4A, 0x11}};

struct SimulatorRate {
    double tradesPerSecond = 20;
    int intervalMs = 100;
    static SimulatorRate fromEnvironment();
};

class SimulatorServer : public NotifyingServer {
public:
    SimulatorServer();

    HRESULT STDMETHODCALLTYPE ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL* getNewValues,
                                          VARIANT* pvarOut) override;
    HRESULT STDMETHODCALLTYPE DisconnectData(LONG topicId) override;

protected:
    ~SimulatorServer() override;

private:
    enum class Quantity { Price, Time, Volume, OpenInterest, Bid, Ask, BidQty, AskQty };
    static constexpr std::size_t kQuantities = 8;
    struct Instrument {
        double price = 0;
        long long volume = 0;
        long long openInterest = 0;
        std::array<std::optional<LONG>, kQuantities> topics;  // by quantity
        bool quoted() const {
            return std::any_of(topics.begin(), topics.end(), [](const auto& topic) { return topic.has_value(); });
        }
    };
    // A topic's instrument (which stays where it is in instruments_) and quantity.
    struct Placement {
        Instrument* instrument;
        Quantity quantity;
    };

    void run() override;
    // One round of trades.
    std::vector<TopicValues::Pending> tradeRound(double& owed, double tradesPerRound) TICKORA_REQUIRES(mutex_);
    void trade(Instrument& instrument, std::vector<TopicValues::Pending>& values) TICKORA_REQUIRES(mutex_);

    const SimulatorRate rate_;
    std::map<std::string, Instrument> instruments_ TICKORA_GUARDED_BY(mutex_);  // by topic name
    TopicTable<Placement> topicById_ TICKORA_GUARDED_BY(mutex_);
    std::mt19937 random_ TICKORA_GUARDED_BY(mutex_);
};

}  // namespace tickora::servers
