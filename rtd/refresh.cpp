#include "rtd/refresh.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "base/console.h"
#include "base/error_log.h"
#include "base/text.h"
#include "quotes/value_conversion.h"

namespace tickora {

namespace {

class RefreshFailure {
public:
    explicit RefreshFailure(HRESULT hr) : hr_(hr) {}
    HRESULT hr() const { return hr_; }

private:
    HRESULT hr_;
};

void check(HRESULT hr) {
    if (FAILED(hr)) throw RefreshFailure(hr);
}

void reportFailure(HRESULT hr) { writeConsoleLine(Text("RefreshData COM failure.") << " - hr - " << hr); }

bool sameValue(VARIANT& held, VARIANT& incoming) {
    if (held.vt == VT_NULL && incoming.vt == VT_NULL) return true;
    return held.vt == incoming.vt && VarCmp(&held, &incoming, LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
}

// The element where it lies in the locked array, or null for an index
// outside it.
VARIANT* elementAt(SAFEARRAY* array, LONG first, LONG second) {
    LONG indices[] = {first, second};
    void* element = nullptr;
    return SUCCEEDED(SafeArrayPtrOfIndex(array, indices, &element)) ? static_cast<VARIANT*>(element) : nullptr;
}

// The array is ours and destroyed right after: its values are taken over
// rather than copied. An element that cannot be read is empty.
void takeElement(SAFEARRAY* array, LONG first, LONG second, TopicValue& into) {
    if (VARIANT* element = elementAt(array, first, second)) into.takeFrom(*element);
}

std::int32_t topicIdAt(SAFEARRAY* array, LONG first, LONG second) {
    const VARIANT* element = elementAt(array, first, second);
    return element ? static_cast<std::int32_t>(toInt64(*element)) : 0;
}

struct Bounds {
    LONG lower = 0;
    long long count = 0;
};

Bounds boundsOf(SAFEARRAY* array, UINT dimension) {
    LONG lower = 0;
    LONG upper = 0;
    check(SafeArrayGetLBound(array, dimension, &lower));
    check(SafeArrayGetUBound(array, dimension, &upper));
    return {lower, static_cast<long long>(upper) - lower + 1};
}

// The topic id a cell holds when it holds a whole number, as servers send
// their ids: a 32-bit integer, a double without a fraction or a text of
// decimal digits. A time, a price or any other text is no id.
std::optional<std::int32_t> wholeIdIn(const VARIANT* cell) {
    if (!cell) return std::nullopt;
    switch (cell->vt) {
        case VT_I4: return cell->lVal;
        case VT_R8: {
            const double value = cell->dblVal;
            const bool whole = std::trunc(value) == value && value >= std::numeric_limits<std::int32_t>::min() &&
                               value <= std::numeric_limits<std::int32_t>::max();
            return whole ? std::optional(static_cast<std::int32_t>(value)) : std::nullopt;
        }
        case VT_BSTR: {
            const std::string text = toText(*cell);
            std::int32_t id = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
            return !text.empty() && error == std::errc() && end == text.data() + text.size() ? std::optional(id)
                                                                                             : std::nullopt;
        }
        default: return std::nullopt;
    }
}

// A 2 x 2 array reads both ways. A server's ids are connected ids, its
// values mostly are not (times, prices, day volumes): the layout whose id
// cells both hold connected ids is the server's. Nothing when both layouts
// or neither do: its values are not guessed.
std::optional<bool> squareIsTransposed(SAFEARRAY* array, const Bounds& first, const Bounds& second,
                                       const ConnectedTopics& connected, RefreshNotices& notices) {
    const auto holdsConnectedId = [&](LONG at, LONG along) {
        const std::optional<std::int32_t> id = wholeIdIn(elementAt(array, at, along));
        return id && connected.contains(*id);
    };
    const bool corner = holdsConnectedId(first.lower, second.lower);  // an id cell in both layouts
    const bool topicsAlongSecond = corner && holdsConnectedId(first.lower, second.lower + 1);
    const bool topicsAlongFirst = corner && holdsConnectedId(first.lower + 1, second.lower);
    if (topicsAlongSecond != topicsAlongFirst) return topicsAlongFirst;
    notices.layoutUnclear(topicsAlongFirst ? RefreshNotices::Unclear::BothLayouts
                                           : RefreshNotices::Unclear::NeitherLayout);
    return std::nullopt;
}

// The columns of connected topics in the order the server gave them.
std::vector<BatchEntry> readColumns(SAFEARRAY* array, const ConnectedTopics& connected, RefreshNotices& notices) {
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &type)) || type != VT_VARIANT) throw RefreshFailure(E_INVALIDARG);
    const Bounds second = boundsOf(array, 2);
    // An element read takes one index per dimension: with more than two,
    // the index pair would make the read run past it.
    if (SafeArrayGetDim(array) != 2) throw RefreshFailure(E_INVALIDARG);
    const Bounds first = boundsOf(array, 1);
    std::vector<BatchEntry> columns;
    if (first.count <= 0 || second.count <= 0) return columns;
    // Servers read "the first dimension holds the topic ids" both ways:
    // 2 x N, or N x 2 with the topics along the first dimension.
    bool transposed = first.count != 2;
    if (transposed && second.count != 2) throw RefreshFailure(E_INVALIDARG);
    if (first.count == 2 && second.count == 2) {
        const std::optional<bool> square = squareIsTransposed(array, first, second, connected, notices);
        if (!square) return columns;
        transposed = *square;
    }
    const Bounds& topics = transposed ? first : second;
    const LONG part = transposed ? second.lower : first.lower;  // ids, then values
    columns.reserve(static_cast<std::size_t>(topics.count));
    for (long long i = 0; i < topics.count; ++i) {
        const auto topic = static_cast<LONG>(topics.lower + i);
        const std::int32_t topicId = transposed ? topicIdAt(array, topic, part) : topicIdAt(array, part, topic);
        if (!connected.contains(topicId)) {
            notices.unconnectedDropped(topicId);
            continue;
        }
        BatchEntry& column = columns.emplace_back(BatchEntry{topicId, {}});
        if (transposed) {
            takeElement(array, topic, part + 1, column.value);
        } else {
            takeElement(array, part + 1, topic, column.value);
        }
    }
    return columns;
}

// Adds "Duplicate:<held>-<incoming>" when a later column of a topic
// differs from the value it replaces.
void reportDuplicate(std::string& reports, VARIANT& held, VARIANT& incoming) {
    if (sameValue(held, incoming)) return;
    reports += "Duplicate:";
    appendPrintedValue(reports, held);
    reports += "-";
    appendPrintedValue(reports, incoming);
    reports += '\n';
}

// Topic ids are dense (8 per scrip): each column is placed by its id, in
// the server's order, so that duplicates are met, and reported, as the
// server sent them.
std::vector<BatchEntry> placeByDenseId(std::vector<BatchEntry>& columns, std::int32_t highest, std::string& reports) {
    std::vector<std::int32_t> slotOf(static_cast<std::size_t>(highest) + 1, -1);
    std::size_t distinct = 0;
    for (std::size_t at = 0; at < columns.size(); ++at) {
        std::int32_t& slot = slotOf[static_cast<std::size_t>(columns[at].topicId)];
        if (slot < 0) {
            slot = static_cast<std::int32_t>(at);
            ++distinct;
            continue;
        }
        BatchEntry& held = columns[static_cast<std::size_t>(slot)];
        reportDuplicate(reports, held.value.get(), columns[at].value.get());
        held.value = std::move(columns[at].value);  // the later column wins
    }
    std::vector<BatchEntry> entries;
    entries.reserve(distinct);
    for (const std::int32_t slot : slotOf) {
        if (slot >= 0) entries.push_back(std::move(columns[static_cast<std::size_t>(slot)]));
    }
    return entries;
}

// Ids no dense table can hold (negative, or far beyond the columns): a
// stable sort, the duplicates reported in the server's order all the same.
std::vector<BatchEntry> sortById(std::vector<BatchEntry>& columns, std::string& reports) {
    std::vector<std::size_t> order(columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return columns[a].topicId < columns[b].topicId; });
    std::vector<std::pair<std::size_t, std::string>> duplicates;  // (column, report)
    std::vector<BatchEntry> entries;
    entries.reserve(columns.size());
    for (const std::size_t at : order) {
        BatchEntry& column = columns[at];
        if (!entries.empty() && entries.back().topicId == column.topicId) {
            std::string report;
            reportDuplicate(report, entries.back().value.get(), column.value.get());
            if (!report.empty()) duplicates.emplace_back(at, std::move(report));
            entries.back().value = std::move(column.value);
        } else {
            entries.push_back(std::move(column));
        }
    }
    std::sort(duplicates.begin(), duplicates.end());
    for (const auto& [position, report] : duplicates) reports += report;
    return entries;
}

// Orders the columns by id and keeps the last value of each id. Differing
// duplicates are reported in the order the server delivered them, each
// against the value it replaces, with one console write for the whole
// refresh: a refresh that merges many rounds must not cost a write a line.
std::vector<BatchEntry> keepLastOfEach(std::vector<BatchEntry> columns) {
    const bool ascending =
        std::adjacent_find(columns.begin(), columns.end(), [](const BatchEntry& a, const BatchEntry& b) {
            return a.topicId >= b.topicId;
        }) == columns.end();
    if (ascending) return columns;  // nothing to order or merge

    const auto [lowest, highest] = std::minmax_element(
        columns.begin(), columns.end(), [](const BatchEntry& a, const BatchEntry& b) { return a.topicId < b.topicId; });
    const bool dense = lowest->topicId >= 0 && static_cast<std::size_t>(highest->topicId) < 4 * columns.size() + 1024;
    std::string reports;
    std::vector<BatchEntry> entries =
        dense ? placeByDenseId(columns, highest->topicId, reports) : sortById(columns, reports);
    if (!reports.empty()) writeConsole(reports);
    return entries;
}

}  // namespace

void RefreshNotices::layoutUnclear(Unclear kind) {
    bool& shown = unclearShown_[kind == Unclear::BothLayouts ? 0 : 1];
    if (shown) return;
    shown = true;
    logError(kind == Unclear::BothLayouts
                 ? "RefreshData layout unclear - topic ids both ways in a 2 x 2 array, values dropped"
                 : "RefreshData layout unclear - no topic ids either way in a 2 x 2 array, values dropped");
}

void RefreshNotices::unconnectedDropped(std::int32_t topicId) {
    if (++unconnected_ < nextShown_) return;
    nextShown_ = nextShown_ > std::numeric_limits<std::uint64_t>::max() / 10 ? std::numeric_limits<std::uint64_t>::max()
                                                                             : nextShown_ * 10;
    logError(Text("Values of unconnected topics dropped - ") << unconnected_ << " so far, last topic id " << topicId);
}

Refresh refreshData(IRtdServer& server, const ConnectedTopics& connected, RefreshNotices& notices) {
    LONG topicCount = 0;
    platform::OwnedSafeArray array;
    const HRESULT hr = server.RefreshData(&topicCount, array.put());
    Refresh refresh;
    if (FAILED(hr)) {
        array.release();  // a failed call hands nothing over
        reportFailure(hr);
        refresh.failed = true;
        refresh.status = hr;
        return refresh;
    }
    if (!array.get()) return refresh;  // nothing changed
    try {
        platform::SafeArrayLockGuard lock(array.get());
        std::vector<BatchEntry> columns = readColumns(array.get(), connected, notices);
        if (!columns.empty()) refresh.batch = std::make_unique<ValueBatch>(keepLastOfEach(std::move(columns)));
    } catch (const RefreshFailure& failure) {
        reportFailure(failure.hr());
        refresh.failed = true;
        refresh.status = failure.hr();
    }
    return refresh;
}

}  // namespace tickora
