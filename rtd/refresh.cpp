#include "rtd/refresh.h"

#include "core/console.h"
#include "core/text.h"
#include "quotes/value_conversion.h"

#include <algorithm>
#include <numeric>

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

// Reads one element; an element that cannot be read stays empty, except
// that a copy that fails for lack of memory fails the refresh rather than
// losing the value.
void readElement(SAFEARRAY* array, LONG first, LONG second, TopicValue& into) {
    LONG indices[] = {first, second};
    const HRESULT hr = SafeArrayGetElement(array, indices, &into);
    if (hr == E_OUTOFMEMORY) throw RefreshFailure(hr);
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

// The columns in the order the server gave them.
std::vector<BatchEntry> readColumns(SAFEARRAY* array) {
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
    const bool transposed = first.count != 2;
    if (transposed && second.count != 2) throw RefreshFailure(E_INVALIDARG);
    const Bounds& topics = transposed ? first : second;
    const LONG part = transposed ? second.lower : first.lower;  // ids, then values
    columns.resize(static_cast<std::size_t>(topics.count));
    for (long long i = 0; i < topics.count; ++i) {
        BatchEntry& column = columns[static_cast<std::size_t>(i)];
        const auto topic = static_cast<LONG>(topics.lower + i);
        TopicValue id;
        if (transposed) {
            readElement(array, topic, part, id);
            readElement(array, topic, part + 1, column.value);
        } else {
            readElement(array, part, topic, id);
            readElement(array, part + 1, topic, column.value);
        }
        column.topicId = static_cast<std::int32_t>(toInt64(id.get()));
    }
    return columns;
}

// Orders the columns by id and keeps the last value of each id. Differing
// duplicates are reported in the order the server delivered them, each
// against the value it replaces.
std::vector<BatchEntry> keepLastOfEach(std::vector<BatchEntry> columns) {
    const bool ascending = std::adjacent_find(columns.begin(), columns.end(), [](const BatchEntry& a, const BatchEntry& b) {
                               return a.topicId >= b.topicId;
                           }) == columns.end();
    if (ascending) return columns;  // the usual case: nothing to sort or merge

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
            VARIANT& held = entries.back().value.get();
            if (!sameValue(held, column.value.get())) {
                std::string report = "Duplicate:";
                appendPrintedValue(report, held);
                report += "-";
                appendPrintedValue(report, column.value.get());
                duplicates.emplace_back(at, std::move(report));
            }
            entries.back().value = std::move(column.value);
        } else {
            entries.push_back(std::move(column));
        }
    }
    // One console write for the whole refresh: a refresh that merges many
    // rounds must not cost a write per line.
    std::sort(duplicates.begin(), duplicates.end());
    std::string reports;
    for (const auto& [position, report] : duplicates) reports.append(report).push_back('\n');
    if (!reports.empty()) writeConsole(reports);
    return entries;
}

}  // namespace

Refresh refreshData(IRtdServer& server) {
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
        std::vector<BatchEntry> columns = readColumns(array.get());
        if (!columns.empty()) refresh.batch = std::make_unique<ValueBatch>(keepLastOfEach(std::move(columns)));
    } catch (const RefreshFailure& failure) {
        reportFailure(failure.hr());
        refresh.failed = true;
        refresh.status = failure.hr();
    }
    return refresh;
}

}  // namespace tickora
