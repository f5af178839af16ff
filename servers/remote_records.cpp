#include "servers/remote_records.h"

namespace tickora::servers {

std::vector<RemoteRecords::Values> RemoteRecords::lastCame(const std::string& ticker, const LastValues& last) {
    std::vector<Values> served;
    auto held = layouts_.find(ticker);
    if (held == layouts_.end()) {
        if (layouts_.size() >= kTickerLimit) return served;
        held = layouts_.emplace(ticker, Layout{last.scrip, {}, false}).first;
    }
    Layout& layout = held->second;
    // Two scrips under one ticker share its record topic: which scrip a
    // record is cannot be told.
    if (layout.scrip != last.scrip) layout.readFromLast = true;
    if (last.kinds.empty()) layout.readFromLast = true;
    layout.fields.clear();
    if (!layout.readFromLast) {
        for (std::size_t i = 0; i < last.kinds.size(); ++i)
            layout.fields.emplace_back(last.kinds[i], last.fields[i].first);
    }
    const auto waited = waiting_.find(ticker);
    if (waited == waiting_.end()) return served;
    waitingCount_ -= waited->second.size();
    // The records came before the `last` that names them: they are the
    // trades up to its values.
    if (!layout.readFromLast) {
        for (const DeskRecord& record : waited->second) served.push_back(valuesOf(layout, record));
    }
    waiting_.erase(waited);
    return served;
}

RemoteRecords::Taken RemoteRecords::recordCame(const std::string& ticker, const DeskRecord& record, Values& values) {
    const auto held = layouts_.find(ticker);
    if (held != layouts_.end()) {
        if (held->second.readFromLast) return Taken::Unread;
        values = valuesOf(held->second, record);
        return Taken::Served;
    }
    if (waitingCount_ >= kWaitingLimit) return Taken::Refused;
    const auto waited = waiting_.find(ticker);
    if (waited == waiting_.end() && waiting_.size() + layouts_.size() >= kTickerLimit) return Taken::Refused;
    waiting_[ticker].push_back(record);
    ++waitingCount_;
    return Taken::Waiting;
}

RemoteRecords::Values RemoteRecords::valuesOf(const Layout& layout, const DeskRecord& record) {
    Values values{layout.scrip, {}};
    for (const auto& [kind, name] : layout.fields)
        values.fields.emplace(name, lastValueText(record.bar, record.period, kind));
    return values;
}

}  // namespace tickora::servers
