#include "rtd/refresh.h"

#include <charconv>
#include <cmath>
#include <limits>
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

// The array's elements where they lie: element (first, second), counted
// from the lower bounds, with the first index varying fastest.
struct Cells {
    VARIANT* data;
    std::size_t rows;  // along the first dimension
    VARIANT& at(std::size_t first, std::size_t second) const { return data[first + second * rows]; }
};

// The topic id a cell holds when it holds a whole number, as servers send
// their ids: a 32-bit integer, a double without a fraction or a text of
// decimal digits. A time, a price or any other text is no id.
std::optional<std::int32_t> wholeIdIn(const VARIANT& cell) {
    switch (cell.vt) {
        case VT_I4: return cell.lVal;
        case VT_R8: {
            const double value = cell.dblVal;
            const bool whole = std::trunc(value) == value && value >= std::numeric_limits<std::int32_t>::min() &&
                               value <= std::numeric_limits<std::int32_t>::max();
            return whole ? std::optional(static_cast<std::int32_t>(value)) : std::nullopt;
        }
        case VT_BSTR: {
            const std::string text = toText(cell);
            std::int32_t id = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
            return !text.empty() && error == std::errc() && end == text.data() + text.size() ? std::optional(id)
                                                                                             : std::nullopt;
        }
        default: return std::nullopt;
    }
}

// A 2 x 2 array of a server whose layout is not known yet reads both ways.
// A server's ids are connected ids, its values mostly are not (times,
// prices, day volumes): the layout whose id cells both hold connected ids
// is the server's. Nothing when both layouts or neither do (a quantity that
// equals a connected id): its values are not guessed.
std::optional<bool> squareIsTransposed(const Cells& cells, const ConnectedTopics& connected, RefreshNotices& notices) {
    const auto holdsConnectedId = [&](std::size_t first, std::size_t second) {
        const std::optional<std::int32_t> id = wholeIdIn(cells.at(first, second));
        return id && connected.contains(*id);
    };
    const bool corner = holdsConnectedId(0, 0);  // an id cell in both layouts
    const bool topicsAlongSecond = corner && holdsConnectedId(0, 1);
    const bool topicsAlongFirst = corner && holdsConnectedId(1, 0);
    if (topicsAlongSecond != topicsAlongFirst) return topicsAlongFirst;
    notices.layoutUnclear(topicsAlongFirst ? RefreshNotices::Unclear::BothLayouts
                                           : RefreshNotices::Unclear::NeitherLayout);
    return std::nullopt;
}

// The topic id of an id cell: the low 32 bits of its whole number.
std::int32_t topicIdIn(const VARIANT& cell) {
    return cell.vt == VT_I4 ? cell.lVal : static_cast<std::int32_t>(toInt64(cell));
}

// A cell is counted in 32 bits: arrays beyond that are no server's refresh.
constexpr long long kMostColumns = std::numeric_limits<std::int32_t>::max() / 2;

// Adds the columns of connected topics to `order` in the order the server
// gave them, each with the cell of its value, and returns the cells; none
// when the array has no columns or its layout is unclear.
VARIANT* readColumns(SAFEARRAY* array, const platform::SafeArrayDataGuard& access, const ConnectedTopics& connected,
                     ServerLayout& layout, RefreshNotices& notices, BatchOrder& order) {
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &type)) || type != VT_VARIANT) throw RefreshFailure(E_INVALIDARG);
    const Bounds second = boundsOf(array, 2);
    // The cells are read as two dimensions: with more, the reads would run
    // past the first two.
    if (SafeArrayGetDim(array) != 2) throw RefreshFailure(E_INVALIDARG);
    const Bounds first = boundsOf(array, 1);
    if (first.count <= 0 || second.count <= 0) return nullptr;
    // Servers read "the first dimension holds the topic ids" both ways:
    // 2 x N, or N x 2 with the topics along the first dimension.
    bool transposed = first.count != 2;
    if (transposed && second.count != 2) throw RefreshFailure(E_INVALIDARG);
    if (first.count > kMostColumns || second.count > kMostColumns) throw RefreshFailure(E_INVALIDARG);
    check(access.status());
    const Cells cells{static_cast<VARIANT*>(access.data()), static_cast<std::size_t>(first.count)};
    if (first.count == 2 && second.count == 2) {
        const std::optional<ServerLayout::Topics> known = layout.known();
        const std::optional<bool> square = known ? std::optional(*known == ServerLayout::Topics::AlongFirst)
                                                 : squareIsTransposed(cells, connected, notices);
        if (!square) return nullptr;
        transposed = *square;
    } else {
        layout.learn(transposed ? ServerLayout::Topics::AlongFirst : ServerLayout::Topics::AlongSecond);
    }
    // One pass over the data: the id cell and the value cell of each topic.
    const auto topics = static_cast<std::uint32_t>(transposed ? first.count : second.count);
    const std::uint32_t step = transposed ? 1 : 2;  // from one topic's id cell to the next
    const std::uint32_t valueOffset = transposed ? topics : 1;  // from a topic's id cell to its value cell
    for (std::uint32_t topic = 0, idCell = 0; topic < topics; ++topic, idCell += step) {
        const std::int32_t topicId = topicIdIn(cells.data[idCell]);
        if (!connected.contains(topicId)) {
            notices.unconnectedDropped(topicId);
            continue;
        }
        order.add(topicId, idCell + valueOffset);
    }
    return cells.data;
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

// The batch of the ordered columns, their values taken over from the array
// (the client owns it and destroys it right after) rather than copied.
// Differing duplicates are reported in the order the server delivered them,
// each against the value it replaces, with one console write for the whole
// refresh: a refresh that merges many rounds must not cost a write a line.
std::unique_ptr<ValueBatch> batchOf(VARIANT* cells, BatchOrder& order) {
    order.order();
    std::string reports;
    for (const BatchOrder::Replaced& pair : order.replaced()) {
        reportDuplicate(reports, cells[pair.held], cells[pair.incoming]);
    }
    if (!reports.empty()) writeConsole(reports);
    std::vector<BatchEntry> entries;
    entries.reserve(order.ordered().size());
    for (const BatchOrder::Column& column : order.ordered()) {
        entries.push_back(BatchEntry{column.topicId, TopicValue::adopt(cells[column.cell])});
    }
    return std::make_unique<ValueBatch>(std::move(entries));
}

}  // namespace

bool TenfoldCount::add() {
    if (++count_ < nextShown_) return false;
    nextShown_ = nextShown_ > std::numeric_limits<std::uint64_t>::max() / 10 ? std::numeric_limits<std::uint64_t>::max()
                                                                             : nextShown_ * 10;
    return true;
}

void RefreshNotices::layoutUnclear(Unclear kind) {
    TenfoldCount& dropped = unclear_[kind == Unclear::BothLayouts ? 0 : 1];
    if (!dropped.add()) return;
    logError(Text(kind == Unclear::BothLayouts
                      ? "RefreshData layout unclear - topic ids both ways in a 2 x 2 array, values dropped"
                      : "RefreshData layout unclear - no topic ids either way in a 2 x 2 array, values dropped")
             << " - " << dropped.count() << " so far");
}

void RefreshNotices::unconnectedDropped(std::int32_t topicId) {
    if (!unconnected_.add()) return;
    logError(Text("Values of unconnected topics dropped - ")
             << unconnected_.count() << " so far, last topic id " << topicId);
}

Refresh refreshData(IRtdServer& server, const ConnectedTopics& connected, ServerLayout& layout, RefreshNotices& notices,
                    BatchOrder& order) {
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
        order.clear();
        const platform::SafeArrayDataGuard access(array.get());
        VARIANT* cells = readColumns(array.get(), access, connected, layout, notices, order);
        if (cells && !order.empty()) refresh.batch = batchOf(cells, order);
    } catch (const RefreshFailure& failure) {
        reportFailure(failure.hr());
        refresh.failed = true;
        refresh.status = failure.hr();
    }
    return refresh;
}

}  // namespace tickora
