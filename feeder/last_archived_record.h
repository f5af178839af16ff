#pragma once
// The last record a run wrote into an archive, read back from its end.

#include <optional>
#include <string>

namespace tickora {

struct ArchivedRecord {
    std::string date;  // YYYYMMDD, as the lines carry it
    std::string time;  // the record's time label
};

// The date and time of the archive's last whole line (one that ends with a
// line end); nothing for an archive that is missing, unreadable or holds
// no such line. Reads only the end of the file: archives grow all year.
std::optional<ArchivedRecord> lastArchivedRecord(const std::string& path);

}  // namespace tickora
