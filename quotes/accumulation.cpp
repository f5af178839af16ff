#include "quotes/accumulation.h"

#include "core/console.h"
#include "core/error_log.h"
#include "core/text.h"
#include "core/worker.h"
#include "platform/clock.h"
#include "quotes/value_conversion.h"

namespace tickora {
namespace {

// The day volume minus a reference, in 32-bit two's-complement arithmetic.
std::int32_t volumeSince(std::int64_t volumeToday, std::int64_t reference) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(volumeToday) - static_cast<std::uint32_t>(reference));
}

// The bar label that barPeriod asks for, from a trade time HH:MM:SS.
void applyBarLabel(std::string& time, std::int32_t barPeriod) {
    if (barPeriod == 0) {
        time += '.';
        appendNumber(time, static_cast<std::int64_t>(platform::clock().milliseconds() / 10));
        return;
    }
    time.erase(2, 1);
    if (barPeriod == 60000) {
        time.erase(4);
    } else {
        time.erase(4, 1);
    }
}

class Accumulator {
public:
    explicit Accumulator(Worker& worker) : worker_(worker), settings_(worker.settings) {}

    void add(std::int32_t topicId, const VARIANT& value) {
        const auto entry = worker_.topicMap.lookup(topicId);
        if (!entry) return;  // an id no scrip owns: skipped
        // Values never carry over from one scrip to the next.
        if (entry->scripIndex != pendingScrip_) {
            p_.empty();
            pendingScrip_ = entry->scripIndex;
        }
        const std::int32_t g = entry->scripIndex;
        switch (entry->field) {
            case TopicField::OI: p_.oi = toInt64(value); break;
            case TopicField::LTT: p_.time = toText(value); break;
            case TopicField::VolumeToday: p_.volumeToday = toInt64(value); break;
            case TopicField::Bid: p_.bid = toDouble(value); break;
            case TopicField::Ask: p_.ask = toDouble(value); break;
            case TopicField::BidQty: p_.bidQty = static_cast<std::int32_t>(toInt64(value)); break;
            case TopicField::AskQty: p_.askQty = static_cast<std::int32_t>(toInt64(value)); break;
            case TopicField::LTP:
                if (!takePrice(g, value)) {
                    p_.empty();
                    return;
                }
                break;
        }
        if (settings_.viewTicData == 1) showTick(g);
        if (entry->field == TopicField::LTP) commit(g);
    }

private:
    // The price steps; false when the price is dropped.
    bool takePrice(std::int32_t g, const VARIANT& value) {
        if (hasEmptyText(value)) return false;
        p_.ltp = toDouble(value);
        if (worker_.currentHour == "09" && p_.time.compare(0, 2, "15") == 0) return false;
        p_.ltp *= settings_.scrips[g].ltpMultiplier;
        if (p_.time.size() < 5) p_.time = formatNow("%H:%M:%S");
        applyBarLabel(p_.time, settings_.barPeriod);
        if (settings_.viewRawData == 1) showRaw(g);
        const std::int64_t committedVolume = worker_.currentBars[g].volumeToday;
        return p_.volumeToday == 0 || p_.volumeToday != committedVolume;
    }

    void commit(std::int32_t g) {
        worker_.idleTicks.store(0);
        if (!worker_.rtdActiveShown.exchange(true)) writeConsoleStatus(Text("RTD Active") << kStatusPadding);

        std::lock_guard lock(worker_.barLock);
        QuoteBar& cur = worker_.currentBars[g];
        QuoteBar& prev = worker_.previousBars[g];
        const bool tickMode = settings_.barPeriod == 0;
        if (p_.time != cur.time) {
            if (cur.pending == 1) {
                prev = cur;
            } else {
                prev.time = cur.time;
                prev.volumeToday = cur.volumeToday;
            }
            const bool unseededOpening = p_.time.starts_with("0915") && !settings_.scrips[g].topicName.starts_with("mcx");
            if (p_.volumeToday != 0 && prev.volumeToday == 0 && !unseededOpening) {
                prev.volumeToday = p_.volumeToday;
                cur.volumeToday = p_.volumeToday;
            }
            cur.ltp = cur.open = cur.high = cur.low = p_.ltp;
            cur.time = p_.time;
            cur.oi = p_.oi;
        } else {
            cur.ltp = p_.ltp;
            cur.oi = p_.oi;
            if (p_.ltp > cur.high) cur.high = p_.ltp;
            if (p_.ltp < cur.low) cur.low = p_.ltp;
        }
        cur.volume = volumeSince(p_.volumeToday, tickMode ? cur.volumeToday : prev.volumeToday);
        cur.volumeToday = p_.volumeToday;
        cur.bid = p_.bid;
        cur.ask = p_.ask;
        cur.bidQty = p_.bidQty;
        cur.askQty = p_.askQty;
        cur.pending = 1;
        p_.empty();
        if (settings_.viewBarData == 1) showBar(g, cur);
    }

    void showRaw(std::int32_t g) const {
        writeConsole(Text("\n") << g << "- " << settings_.scrips[g].topicName << ","
                                << "LTT- " << p_.time << "," << "LTP- " << p_.ltp << ","
                                << "N_Vtd- " << p_.volumeToday << "," << "C_Vtd- " << worker_.currentBars[g].volumeToday
                                << "," << "OI- " << p_.oi << "," << "B- " << p_.bid << "," << "A- " << p_.ask << ","
                                << "Bq- " << p_.bidQty << "," << "Aq- " << p_.askQty << ",");
    }

    void showTick(std::int32_t g) const {
        writeConsole(Text("\n") << g << " - " << settings_.scrips[g].topicName << ", "
                                << "LTT - " << p_.time << ", " << "LTP - " << p_.ltp << ", "
                                << "Vol_today - " << p_.volumeToday << ", " << "OI - " << p_.oi << " "
                                << "B- " << p_.bid << "," << "A- " << p_.ask << "," << "Bq- " << p_.bidQty << ","
                                << "Aq- " << p_.askQty << ",");
    }

    void showBar(std::int32_t g, const QuoteBar& cur) const {
        writeConsole(Text("\n") << g << " - " << settings_.scrips[g].ticker << " "
                                << "LTT- " << cur.time << ", " << "LTP- " << cur.ltp << ", "
                                << "Vol- " << cur.volume << ", " << "OI- " << cur.oi << ", " << "B - " << cur.bid << ", "
                                << "A - " << cur.ask << ", " << "Bq - " << cur.bidQty << ", " << "Aq - " << cur.askQty
                                << ", ");
    }

    Worker& worker_;
    const Settings& settings_;
    PendingQuote p_;
    std::int32_t pendingScrip_ = -1;
};

}  // namespace

void accumulateBatch(Worker& worker, const ValueBatch& batch) {
    worker.currentHour = formatNow("%H");
    Accumulator accumulator(worker);
    for (const BatchEntry& entry : batch) accumulator.add(entry.topicId, entry.value.get());
}

}  // namespace tickora
