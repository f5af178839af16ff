#pragma once
// The records of a day that the scrips' archives hold, as the store keeps
// them: what a store that missed the end of a run (a stop that could not
// wait for it, a kill, a store held by another program) takes again at the
// next start. The archives keep every line written; a bar written several
// times counts as its last line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/scrip_info.h"
#include "store/stored_record.h"

namespace tickora {

class ArchivedRecords {
public:
    // The archives of the store's scrips (StoreRun::scrips, by its index),
    // measured now: the lines this run appends later are the live ones.
    ArchivedRecords(const std::vector<ScripInfo>& storedScrips, std::string date);

    // The day's records of each scrip from its latest stored time on
    // (`latest` by the store's scrip index; none: every record of the day),
    // in the archives' order.
    store::StoredCycle since(const std::vector<std::optional<std::int64_t>>& latest) const;

private:
    struct Archive {
        std::int32_t scrip;  // the store's index
        std::string path;
        std::string ticker;
        std::uintmax_t size;
    };
    std::vector<Archive> archives_;
    std::string date_;
};

}  // namespace tickora
