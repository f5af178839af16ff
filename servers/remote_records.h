#pragma once
// Tickora.Remote's reading of the record messages: each record of a scrip
// becomes the scrip's values, under the field topic strings its `last`
// messages name, so that the client sees every trade although the
// publisher retains only each cycle's newest values. What a record's
// values are called comes with the scrip's `last` (its kinds line), so a
// ticker's records are served only once a `last` with one came; until then
// they wait (at most kWaitingLimit in all). A ticker whose `last` has no
// kinds line (a publisher of an older version, which sends a `last` with
// every record) or that two scrips share is read from its `last` messages
// alone. Not locked: its owner guards it.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/last_payload.h"
#include "desk/record_payload.h"
#include "servers/remote_table.h"

namespace tickora::servers {

class RemoteRecords {
public:
    static constexpr std::size_t kTickerLimit = RemoteTable::kScripLimit;
    static constexpr std::size_t kWaitingLimit = 20000;

    // A record turned into its scrip's values.
    struct Values {
        std::string scrip;
        RemoteTable::Fields fields;
    };
    enum class Taken { Served, Waiting, Unread, Refused };

    // The ticker's `last` came: what its records are called from now on.
    // Returns the records that waited for it, as values, in their order.
    std::vector<Values> lastCame(const std::string& ticker, const LastValues& last);
    // The record of the ticker: Served (into `values`) when its `last`
    // said what its values are called, Waiting until one does, Unread when
    // its `last` messages carry every trade themselves, Refused past the
    // bounds.
    Taken recordCame(const std::string& ticker, const DeskRecord& record, Values& values);

private:
    struct Layout {
        std::string scrip;
        std::vector<std::pair<LastField, std::string>> fields;  // kind, field topic string
        bool readFromLast = false;
    };
    static Values valuesOf(const Layout& layout, const DeskRecord& record);

    std::map<std::string, Layout> layouts_;  // by ticker
    std::map<std::string, std::vector<DeskRecord>> waiting_;  // by ticker
    std::size_t waitingCount_ = 0;
};

}  // namespace tickora::servers
