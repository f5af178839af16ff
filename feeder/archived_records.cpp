#include "feeder/archived_records.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <string_view>

#include "feeder/archive_reader.h"

namespace tickora {
namespace {

template <typename Number>
bool readNumber(std::optional<std::string_view> text, Number& into) {
    if (!text) return false;
    if (text->empty()) {
        into = 0;
        return true;
    }
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), into);
    return error == std::errc() && end == text->data() + text->size();
}

// A main line: ticker, date, label, open, high, low, close, volume, oi and,
// with a quote, bid and ask.
std::optional<store::StoredRecord> mainRecord(std::string_view line, std::int32_t scrip) {
    store::StoredRecord record;
    record.scrip = scrip;
    const auto date = archiveField(line, 1), label = archiveField(line, 2);
    if (!date || !label) return std::nullopt;
    const auto time = store::storedTime(*date, *label);
    if (!time) return std::nullopt;
    record.time = *time;
    if (!readNumber(archiveField(line, 3), record.open) || !readNumber(archiveField(line, 4), record.high) ||
        !readNumber(archiveField(line, 5), record.low) || !readNumber(archiveField(line, 6), record.close) ||
        !readNumber(archiveField(line, 7), record.volume) || !readNumber(archiveField(line, 8), record.oi)) {
        return std::nullopt;
    }
    if (archiveField(line, 9)) {
        if (!readNumber(archiveField(line, 9), record.bid) || !readNumber(archiveField(line, 10), record.ask))
            return std::nullopt;
    }
    return record;
}

// A depth line after its main line: ticker "e", date, label, "", ask, bid,
// close, bid quantity, ask quantity.
void addDepth(std::string_view line, store::StoredRecord& record) {
    std::int64_t bidQty = 0, askQty = 0;
    if (readNumber(archiveField(line, 7), bidQty) && readNumber(archiveField(line, 8), askQty)) {
        record.bidQty = bidQty;
        record.askQty = askQty;
    }
}

}  // namespace

ArchivedRecords::ArchivedRecords(const std::vector<ScripInfo>& storedScrips, std::string date)
    : date_(std::move(date)) {
    for (std::size_t i = 0; i < storedScrips.size(); ++i) {
        std::error_code missing;
        const auto size = std::filesystem::file_size(storedScrips[i].archivePath, missing);
        if (!missing && size > 0) {
            archives_.push_back(
                {static_cast<std::int32_t>(i), storedScrips[i].archivePath, storedScrips[i].ticker, size});
        }
    }
}

store::StoredCycle ArchivedRecords::since(const std::vector<std::optional<std::int64_t>>& latest) const {
    store::StoredCycle records;
    for (const Archive& archive : archives_) {
        // Every record of the day when the store has none of the scrip.
        const std::int64_t from =
            static_cast<std::size_t>(archive.scrip) < latest.size()
                ? latest[static_cast<std::size_t>(archive.scrip)].value_or(std::numeric_limits<std::int64_t>::min())
                : std::numeric_limits<std::int64_t>::min();
        ArchiveReader reader(archive.path, date_, archive.size);
        std::string lines;
        while (!reader.finished()) reader.read(lines, 1 << 20);
        // By time: a bar written again is its last line.
        std::map<std::int64_t, store::StoredRecord> byTime;
        store::StoredRecord* last = nullptr;
        const std::string depthTicker = archive.ticker + "e";
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find('\n', at);
            const std::string_view line(lines.data() + at, (end == std::string::npos ? lines.size() : end) - at);
            at = end == std::string::npos ? lines.size() : end + 1;
            const auto ticker = archiveField(line, 0);
            if (ticker == depthTicker) {
                if (last) addDepth(line, *last);
                continue;
            }
            last = nullptr;
            if (ticker != archive.ticker) continue;
            const auto record = mainRecord(line, archive.scrip);
            if (!record || record->time < from) continue;
            last = &(byTime[record->time] = *record);
        }
        for (const auto& [time, record] : byTime) records.push_back(record);
    }
    return records;
}

}  // namespace tickora
