#include "desk/record_payload.h"

#include <algorithm>
#include <array>

#include "desk/payload_text.h"
#include "quotes/record_label.h"
#include "quotes/trade_time.h"
#include "quotes/trading_day.h"

namespace tickora {

namespace {

constexpr std::size_t kFieldCount = 15;

bool isDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int twoDigits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

bool isRecordDate(std::string_view text) {
    if (text.size() != 8 || !isDigits(text)) return false;
    const int month = twoDigits(text, 4);
    const int day = twoDigits(text, 6);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Splits at single spaces into exactly kFieldCount fields.
std::optional<std::array<std::string_view, kFieldCount>> splitFields(std::string_view payload) {
    std::array<std::string_view, kFieldCount> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = payload.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? payload.size() : space;
        if (count == kFieldCount || end == start) return std::nullopt;
        fields[count++] = payload.substr(start, end - start);
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    if (count != kFieldCount) return std::nullopt;
    return fields;
}

// The instant of a payload's date and time, to the millisecond.
std::optional<std::int64_t> instantOf(std::string_view date, std::string_view time) {
    TimeText clock;
    int millis = -1;
    if (!assignTradeTime(time, clock, millis)) return std::nullopt;
    const auto seconds = tradingInstant(date, secondsOfDay(clock));
    if (!seconds) return std::nullopt;
    return *seconds * kMillisPerSecond + std::max(millis, 0);
}

}  // namespace

std::string_view periodName(BarPeriod period) {
    switch (period) {
        case BarPeriod::Second: return "1s";
        case BarPeriod::Minute: return "1m";
        case BarPeriod::Tick: break;
    }
    return "tick";
}

std::optional<BarPeriod> periodNamed(std::string_view name) {
    if (name == "tick") return BarPeriod::Tick;
    if (name == "1s") return BarPeriod::Second;
    if (name == "1m") return BarPeriod::Minute;
    return std::nullopt;
}

bool isRecordTime(std::string_view text) {
    if (text.size() < 8 || text.size() == 9 || text.size() > 12) return false;
    if (text[2] != ':' || text[5] != ':') return false;
    if (!isDigits(text.substr(0, 2)) || !isDigits(text.substr(3, 2)) || !isDigits(text.substr(6, 2))) return false;
    if (text.size() > 8 && (text[8] != '.' || !isDigits(text.substr(9)))) return false;
    return twoDigits(text, 0) < 24 && twoDigits(text, 3) < 60 && twoDigits(text, 6) < 60;
}

void writeRecordPayload(std::string& out, std::uint64_t seq, BarPeriod period, const QuoteBar& bar) {
    const auto space = [&] { out += ' '; };
    out += "seq=";
    payload::appendNumber(out, seq);
    space();
    out += periodName(period);
    space();
    out += bar.date;
    space();
    out += clockTimeText(bar.instant, period).view();
    for (const double price : {bar.open, bar.high, bar.low, bar.ltp}) {
        space();
        payload::appendNumber(out, price);
    }
    for (const std::int64_t count : {std::int64_t{bar.volume}, bar.volumeToday, bar.oi}) {
        space();
        payload::appendNumber(out, count);
    }
    space();
    payload::appendNumber(out, bar.bid);
    space();
    payload::appendNumber(out, std::int64_t{bar.bidQty});
    space();
    payload::appendNumber(out, bar.ask);
    space();
    payload::appendNumber(out, std::int64_t{bar.askQty});
}

std::optional<DeskRecord> readRecordPayload(std::string_view payload) {
    if (payload.size() > kRecordPayloadLimit) return std::nullopt;
    const auto fields = splitFields(payload);
    if (!fields) return std::nullopt;
    const auto& f = *fields;

    DeskRecord record;
    const auto seq = payload::readSeq(f[0]);
    const auto period = periodNamed(f[1]);
    if (!seq || !period || !isRecordDate(f[2]) || !isRecordTime(f[3])) return std::nullopt;
    record.seq = *seq;
    record.period = *period;
    const auto instant = instantOf(f[2], f[3]);
    if (!instant) return std::nullopt;
    record.bar.instant = labelInstantOf(*instant, *period);
    record.bar.date = f[2];
    record.bar.time = labelText(record.bar.instant, *period);

    using payload::readDouble;
    using payload::readInteger;
    const auto open = readDouble(f[4]), high = readDouble(f[5]), low = readDouble(f[6]), close = readDouble(f[7]);
    const auto volume = readInteger<std::int32_t>(f[8]);
    const auto dayVolume = readInteger<std::int64_t>(f[9]), oi = readInteger<std::int64_t>(f[10]);
    const auto bid = readDouble(f[11]), ask = readDouble(f[13]);
    const auto bidQty = readInteger<std::int32_t>(f[12]), askQty = readInteger<std::int32_t>(f[14]);
    if (!open || !high || !low || !close || !volume || !dayVolume || !oi || !bid || !bidQty || !ask || !askQty)
        return std::nullopt;
    record.bar.open = *open;
    record.bar.high = *high;
    record.bar.low = *low;
    record.bar.ltp = *close;
    record.bar.volume = *volume;
    record.bar.volumeToday = *dayVolume;
    record.bar.oi = *oi;
    record.bar.bid = *bid;
    record.bar.bidQty = *bidQty;
    record.bar.ask = *ask;
    record.bar.askQty = *askQty;
    return record;
}

}  // namespace tickora
