// The whole program against a server that sends a topic only when it
// changes: every bar, tick, last price and NTDirect call is worked out here
// from the script alone, and compared with what the program wrote.

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "store/sqlite.h"
#include "tests/support/replay_program.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string clockTime(int secondOfDay) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
    return text;
}

// One scrip as a changed-topics-only server sees it: the topics' current
// values, and the script lines of what changed.
struct ServedScrip {
    std::string name;
    double price = 100;
    long long volume = 1000;
    long long oi = 0;  // as the client knows it: nothing until sent
    double bid = 0, ask = 0;
    int bidQty = 0, askQty = 0;
    int second = 10 * 3600 + 15 * 60;
    bool timeSent = false;

    std::string topic(const char* field, const char* type, const std::string& value) const {
        return "topic " + name + "|" + field + "|" + type + "|" + value + "\n";
    }
};

// A trade's values as the program commits them.
struct Trade {
    std::string time;
    double price;
    long long volume, oi;
    double bid, ask;
    int bidQty, askQty;
};

// Random events over the scrips in turn; each batch carries only the
// topics that changed. Scrips take turns so that batches merged into one
// refresh never hold one topic twice.
class ChangedTopicsServer {
public:
    ChangedTopicsServer(int scrips, unsigned seed, int maxStep) : random_(seed), maxStep_(maxStep) {
        for (int s = 0; s < scrips; ++s) scrips_.push_back(ServedScrip{"S" + std::to_string(s)});
        trades_.resize(scrips);
    }

    // One event of scrip s; returns its batch.
    std::string event(int s) {
        ServedScrip& scrip = scrips_[s];
        std::string batch;
        const int kind = pick(0, 99);
        if (kind < 65) {
            const int step = pick(scrip.timeSent ? 0 : 1, maxStep_);
            scrip.second += step;
            if (step > 0 || !scrip.timeSent) batch += scrip.topic("LTT", "str", clockTime(scrip.second));
            scrip.timeSent = true;
            scrip.price += (pick(0, 1) ? 1 : -1) * pick(1, 4) * 0.05;
            scrip.volume += pick(1, 50);
            batch += scrip.topic("VTT", "i4", std::to_string(scrip.volume));
            if (pick(0, 9) < 3) batch += changeOi(scrip);
            batch += scrip.topic("LTP", "r8", number(scrip.price));
            trades_[s].push_back({clockTime(scrip.second), scrip.price, scrip.volume, scrip.oi, scrip.bid, scrip.ask,
                                  scrip.bidQty, scrip.askQty});
        } else if (kind < 90) {
            const double bid = scrip.price - pick(1, 3) * 0.05;
            const double ask = scrip.price + pick(1, 3) * 0.05;
            const int bidQty = pick(1, 4) * 25;
            const int askQty = pick(1, 4) * 25;
            if (bid != scrip.bid) batch += scrip.topic("BID", "r8", number(bid));
            if (ask != scrip.ask) batch += scrip.topic("ASK", "r8", number(ask));
            if (bidQty != scrip.bidQty) batch += scrip.topic("BQ", "i4", std::to_string(bidQty));
            if (askQty != scrip.askQty) batch += scrip.topic("AQ", "i4", std::to_string(askQty));
            scrip.bid = bid, scrip.ask = ask, scrip.bidQty = bidQty, scrip.askQty = askQty;
        } else {
            batch += changeOi(scrip);
        }
        return batch.empty() ? "" : "batch\n" + batch + "end\n";
    }

    const std::vector<Trade>& tradesOf(int s) const { return trades_[s]; }
    std::string lastPrices() const {
        std::string text;
        for (std::size_t s = 0; s < scrips_.size(); ++s) {
            text += "T" + std::to_string(s) + ":" + number(trades_[s].empty() ? 0 : trades_[s].back().price) + "\n";
        }
        return text;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::string changeOi(ServedScrip& scrip) {
        scrip.oi = (scrip.oi == 0 ? 5000 : scrip.oi) + pick(1, 100);
        return scrip.topic("OI", "i4", std::to_string(scrip.oi));
    }

    std::mt19937 random_;
    int maxStep_;
    std::vector<ServedScrip> scrips_;
    std::vector<std::vector<Trade>> trades_;
};

std::string scripDefinition(int s) {
    return "S" + std::to_string(s) + ";T" + std::to_string(s) + ";LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ";
}

class FaithfulData : public ReplayProgramTest {};

TEST_F(FaithfulData, OneMinuteBarsFromAServerThatSendsOnlyWhatChanged) {
    constexpr int kScrips = 40;
    std::vector<std::string> scrips;
    for (int s = 0; s < kScrips; ++s) scrips.push_back(scripDefinition(s));
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=60000\n", scrips);
    ChangedTopicsServer server(kScrips, 11, 20);
    std::string script;
    for (int e = 0; e < 50 * kScrips; ++e) {
        script += server.event(e % kScrips);
        if (e % 10 == 9) script += "wait 2\n";
    }
    auto run = start(script);
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == server.lastPrices(); }, 60s)) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));

    for (int s = 0; s < kScrips; ++s) {
        const std::string ticker = "T" + std::to_string(s);
        // Each bar's last main line and depth line, by label.
        std::map<std::string, std::pair<std::string, std::string>> written;
        for (const auto& line : linesOf(file("out/" + ticker + ".csv"))) {
            const auto fields = fieldsOf(line);
            ASSERT_GE(fields.size(), 9u) << line;
            if (fields[0] == ticker) {
                EXPECT_GE(std::stoll(fields[7]), 0) << "a negative volume: " << line;
                written[fields[2]].first = line;
            } else {
                written[fields[2]].second = line;
            }
        }
        std::map<std::string, std::pair<std::string, std::string>> expected;
        const auto& trades = server.tradesOf(s);
        long long reference = trades.empty() ? 0 : trades.front().volume;  // the first bar is seeded
        double open = 0, high = 0, low = 0;
        for (std::size_t t = 0; t < trades.size(); ++t) {
            const Trade& trade = trades[t];
            const std::string label = trade.time.substr(0, 2) + trade.time.substr(3, 2);
            if (t > 0 && label != trades[t - 1].time.substr(0, 2) + trades[t - 1].time.substr(3, 2)) {
                reference = trades[t - 1].volume;
                open = high = low = trade.price;
            } else if (t == 0) {
                open = high = low = trade.price;
            }
            high = std::max(high, trade.price);
            low = std::min(low, trade.price);
            const std::string date = fieldsOf(written.begin()->second.first)[1];
            std::string main = ticker + "," + date + "," + label + "," + number(open) + "," + number(high) + "," +
                               number(low) + "," + number(trade.price) + "," +
                               std::to_string(trade.volume - reference) + "," + std::to_string(trade.oi);
            std::string depth;
            if (trade.bid != 0 || trade.ask != 0) {
                main += "," + number(trade.bid) + "," + number(trade.ask);
                depth = ticker + "e," + date + "," + label + ",," + number(trade.ask) + "," + number(trade.bid) + "," +
                        number(trade.price) + "," + std::to_string(trade.bidQty) + "," + std::to_string(trade.askQty);
            }
            expected[label] = {main, depth};
        }
        EXPECT_EQ(written, expected) << ticker;
    }
}

TEST_F(FaithfulData, TicksIntoNTDirectFromAServerThatSendsOnlyWhatChanged) {
    constexpr int kScrips = 8;
    std::vector<std::string> scrips;
    for (int s = 0; s < kScrips; ++s) scrips.push_back(scripDefinition(s));
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nBarPeriod=0\nClient=NT\n", scrips);
    ChangedTopicsServer server(kScrips, 5, 5);
    std::string script;
    for (int e = 0; e < 25 * kScrips; ++e) {
        script += server.event(e % kScrips);
        if (e % kScrips == kScrips - 1) script += "wait 15\n";
    }
    auto run = start(script, {{"NTDIRECT_LOG", folder.file("ntdirect.txt")},
                              {"LD_LIBRARY_PATH", std::string(NTDIRECT_STANDIN_DIR) + "/full"}});
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == server.lastPrices(); }, 60s)) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));

    std::map<std::string, std::vector<std::string>> calls;
    for (const auto& line : linesOf(file("ntdirect.txt"))) calls[fieldsOf(line, ' ').at(1)].push_back(line);
    ASSERT_FALSE(calls.empty()) << "the NTDirect.dll stand-in kept no log";
    const std::string date = fieldsOf(calls.begin()->second.front(), ' ').at(4).substr(0, 8);
    for (int s = 0; s < kScrips; ++s) {
        const std::string ticker = "T" + std::to_string(s);
        std::vector<std::string> expected;
        const auto& trades = server.tradesOf(s);
        for (std::size_t t = 0; t < trades.size(); ++t) {
            const Trade& trade = trades[t];
            const std::string stamp =
                date + trade.time.substr(0, 2) + trade.time.substr(3, 2) + trade.time.substr(6, 2);
            const long long volume = t == 0 ? 0 : trade.volume - trades[t - 1].volume;  // the first tick is seeded
            expected.push_back("Last " + ticker + " " + number(trade.price) + " " + std::to_string(volume) + " " +
                               stamp);
            if (trade.bid == 0 && trade.ask == 0) continue;
            expected.push_back("Ask " + ticker + " " + number(trade.ask) + " " + std::to_string(trade.askQty) + " " +
                               stamp);
            expected.push_back("Bid " + ticker + " " + number(trade.bid) + " " + std::to_string(trade.bidQty) + " " +
                               stamp);
        }
        // Every call as the server's trade gave it. A tick's label may run
        // into the next second (the first trade of a second labelled .99 by
        // the clock, the next trade of that second the next free hundredth):
        // its timestamp then is the trade's second or the one after it.
        const auto secondOf = [](const std::string& call) {
            const std::string stamp = fieldsOf(call, ' ').at(4);
            return std::stoi(stamp.substr(8, 2)) * 3600 + std::stoi(stamp.substr(10, 2)) * 60 +
                   std::stoi(stamp.substr(12, 2));
        };
        const auto withoutStamp = [](const std::string& call) { return call.substr(0, call.rfind(' ')); };
        ASSERT_EQ(calls[ticker].size(), expected.size()) << ticker;
        int previous = 0;
        for (std::size_t c = 0; c < expected.size(); ++c) {
            EXPECT_EQ(withoutStamp(calls[ticker][c]), withoutStamp(expected[c])) << ticker << " " << c;
            const int late = secondOf(calls[ticker][c]) - secondOf(expected[c]);
            EXPECT_TRUE(late == 0 || late == 1) << calls[ticker][c] << " for " << expected[c];
            EXPECT_GE(secondOf(calls[ticker][c]), previous) << calls[ticker][c];
            previous = secondOf(calls[ticker][c]);
        }
    }
}

// A server whose trade time stays at one second while trades come 50 ms
// apart: every trade is a tick of its own under a label of its own, in the
// archive, the store and the charting database alike.
TEST_F(FaithfulData, TradesOfOneTradeSecondKeepALabelEachInEveryOutput) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nStore=ticks.db\n",
             {"A-EQ;A;LTP;LTT;VTT"});
    constexpr int kTrades = 42;
    std::string script = "batch\ntopic A-EQ|LTT|str|09:15:00\nend\n";
    for (int t = 1; t <= kTrades; ++t) {
        script += "wait 50\nbatch\ntopic A-EQ|VTT|i4|" + std::to_string(10 * t) + "\ntopic A-EQ|LTP|r8|" +
                  std::to_string(100 + t % 5) + "\nend\n";
    }
    auto run = start(script);
    ASSERT_TRUE(eventually([&] { return linesOf(file("broker-db/A.csv")).size() >= kTrades; }, 30s)) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    const auto labelsAndVolume = [](const std::vector<std::string>& lines, std::size_t label, std::size_t volume) {
        std::set<std::string> labels;
        std::string last;
        long long total = 0;
        for (const auto& line : lines) {
            const auto fields = fieldsOf(line);
            EXPECT_GT(fields.at(label), last) << line;
            last = fields.at(label);
            labels.insert(last);
            total += std::stoll(fields.at(volume));
        }
        return std::pair{labels.size(), total};
    };
    // Ticker, date, label, open, high, low, close, volume, oi, in the archive
    // and in the charting database, which keeps one bar per time stamp. The
    // first trade's volume counts from the day volume it brings (the seed).
    const auto expected = std::pair(std::size_t{kTrades}, 10LL * (kTrades - 1));
    EXPECT_EQ(labelsAndVolume(linesOf(file("out/A.csv")), 2, 7), expected);
    EXPECT_EQ(labelsAndVolume(linesOf(file("broker-db/A.csv")), 2, 7), expected);
    store::Database store(folder.file("ticks.db"));
    EXPECT_EQ(store.queryInteger("SELECT count(*) FROM records"), kTrades);
    EXPECT_EQ(store.queryInteger("SELECT count(DISTINCT time) FROM records"), kTrades);
    EXPECT_EQ(store.queryInteger("SELECT sum(volume) FROM records"), 10 * (kTrades - 1));
}

TEST_F(FaithfulData, EveryTickOfABurstInOneCycleIsWrittenAndImportedBeforeTheStop) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=1000\nArchive=true\nBarPeriod=0\nViewBarData=1\n",
             {"A-EQ;A;LTP;LTT;VTT"});
    std::string script;
    for (int t = 0; t < 6; ++t) {
        script += "batch\ntopic A-EQ|VTT|i4|" + std::to_string(1000 + 10 * t) + "\ntopic A-EQ|LTT|str|11:00:0" +
                  std::to_string(t) + "\ntopic A-EQ|LTP|r8|" + std::to_string(100 + t) + "\nend\nwait 40\n";
    }
    auto run = start(script);
    // The last tick was folded; stop at once, before another cycle.
    ASSERT_TRUE(run->waitForOutput("LTP- 105, ")) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    std::vector<std::string> ticks;
    for (const auto& line : linesOf(file("out/A.csv"))) {
        const auto fields = fieldsOf(line);
        ASSERT_EQ(fields.size(), 9u) << line;
        EXPECT_EQ(fields[2].size(), 11u) << "HH:MM:SS.cc: " << line;
        ticks.push_back(fields[2].substr(0, 8) + " " + fields[6] + " " + fields[7]);
    }
    EXPECT_EQ(ticks, (std::vector<std::string>{"11:00:00 100 0", "11:00:01 101 10", "11:00:02 102 10",
                                               "11:00:03 103 10", "11:00:04 104 10", "11:00:05 105 10"}));
    EXPECT_EQ(file("out/last_prices.csv"), "A:105\n");
    EXPECT_EQ(linesOf(file("broker-db/A.csv")).size(), 6u);
    const auto journal = linesOf(file("broker-journal.txt"));
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[journal.size() - 2], "Import 0 " + folder.file("out/abquotes.csv") + " rtd.format");
    EXPECT_EQ(journal.back(), "SaveDatabase");
}

TEST_F(FaithfulData, ALateTradeNeverReopensAFinishedBar) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=60000\n",
             {"A-EQ;A;LTP;LTT;VTT"});
    const std::tuple<const char*, const char*, int> trades[] = {
        {"10:15:00", "100", 1000}, {"10:15:10", "104", 1100}, {"10:15:20", "98", 1200}, {"10:15:50", "101", 1300},
        {"10:16:05", "102", 1350}, {"10:15:58", "97", 1360},  {"10:16:30", "103", 1400}};
    std::string script;
    for (const auto& [time, price, volume] : trades) {
        script += std::string("batch\ntopic A-EQ|VTT|i4|") + std::to_string(volume) + "\ntopic A-EQ|LTT|str|" + time +
                  "\ntopic A-EQ|LTP|r8|" + price + "\nend\nwait 150\n";
    }
    auto run = start(script);
    ASSERT_TRUE(eventually([&] { return file("broker-db/A.csv").find(",103,") != std::string::npos; }))
        << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    std::vector<std::string> bars;
    for (const auto& line : linesOf(file("broker-db/A.csv"))) bars.push_back(line.substr(line.find(',', 2) + 1));
    EXPECT_EQ(bars, (std::vector<std::string>{"1015,100,104,98,101,300,0", "1016,102,103,97,103,100,0"}));
    for (const auto& line : linesOf(file("out/A.csv"))) EXPECT_EQ(line.find(",1015,97,"), std::string::npos) << line;
}

// Two scrips of one field each: every refresh of both is a 2 x 2 array,
// here laid out N x 2, with a price that is the other scrip's topic id.
TEST_F(FaithfulData, TwoScripsOfOneFieldEachFromAServerThatLaysItsArraysOutNByTwo) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nBarPeriod=60000\n",
             {"NIFTY;NIFTY;LTP", "INFY;INFY;LTP"});
    const std::vector<std::pair<std::string, std::string>> rounds = {
        {"22150.5", "1500.25"}, {"22151", ""}, {"", "1499.5"}, {"22149.5", "7"}, {"22152.5", "1501"}};
    std::string script = "transpose\n";
    std::map<std::string, std::set<std::string>> prices;
    for (const auto& [nifty, infy] : rounds) {
        script += "batch\n";
        if (!nifty.empty()) script += "topic NIFTY|LTP|r8|" + nifty + "\n";
        if (!infy.empty()) script += "topic INFY|LTP|r8|" + infy + "\n";
        script += "end\nwait 60\n";
        if (!nifty.empty()) prices["NIFTY"].insert(nifty);
        if (!infy.empty()) prices["INFY"].insert(infy);
    }
    auto run = start(script);
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "NIFTY:22152.5\nINFY:1501\n"; }))
        << file("out/last_prices.csv") << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    EXPECT_EQ(run->output().find("layout unclear"), std::string::npos) << run->output();
    for (const auto& [ticker, taken] : prices) {
        const auto bars = linesOf(file("broker-db/" + ticker + ".csv"));
        ASSERT_FALSE(bars.empty()) << ticker;
        for (const auto& bar : bars) {
            const auto fields = fieldsOf(bar);
            ASSERT_GE(fields.size(), 7u) << bar;
            for (std::size_t price = 3; price <= 6; ++price) {
                EXPECT_TRUE(taken.count(number(std::stod(fields[price])))) << ticker << ": " << bar;
            }
        }
    }
}

// A server that notifies once per topic: most refreshes hold one topic,
// some two, here the open interest and the last price. An open interest
// that is also a connected topic id makes such a 2 x 2 array read both
// ways by its ids; the server's arrays of one topic show its layout, and
// every price is taken.
TEST_F(FaithfulData, EveryPriceOfAServerThatSendsOneTopicAtATimeWhoseValuesLookLikeTopicIds) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\n",
             {"A-EQ;A;LTP;LTT;VTT;OI"});
    std::string script = "pace 0\n";
    std::vector<std::string> prices;
    for (int trade = 0; trade < 9; ++trade) {
        const std::string price = std::to_string(100 + trade);
        script += "batch\ntopic A-EQ|LTT|str|11:00:0" + std::to_string(trade) + "\nend\n";
        script += "batch\ntopic A-EQ|VTT|i4|" + std::to_string(1000 + 10 * trade) + "\nend\n";
        // 0, 1 and 2: the ids of the open interest, the trade time and the day volume.
        script += "batch\ntopic A-EQ|OI|i4|" + std::to_string(trade % 3) + "\ntopic A-EQ|LTP|r8|" + price + "\nend\n";
        prices.push_back(price);
    }
    auto run = start(script);
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "A:108\n"; }))
        << file("out/last_prices.csv") << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    EXPECT_EQ(run->output().find("layout unclear"), std::string::npos) << run->output();
    std::vector<std::string> archived;
    for (const auto& line : linesOf(file("out/A.csv"))) archived.push_back(fieldsOf(line).at(6));
    EXPECT_EQ(archived, prices);
}

}  // namespace
}  // namespace tickora::testing
