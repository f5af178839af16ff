#pragma once
// An output file that another program holds (a spreadsheet with
// last_prices.csv open, a viewer locking an archive): its lines wait and
// the file is tried again at the next cycle, instead of ending the run.

#include <set>
#include <string>

#include "base/failure.h"

namespace tickora {

class FileInUse : public Failure {
public:
    FileInUse(std::string text, std::string path) : Failure(std::move(text)), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// After a failed open: raises FileInUse when another program holds the
// file, else a Failure; both carry "Error opening file - " and `shownName`.
[[noreturn]] void failOpening(const std::string& path, const std::string& shownName);

// One console line per file while it is held, not one per cycle.
class HeldFiles {
public:
    void held(const FileInUse& file);
    void released(const std::string& path) { held_.erase(path); }

private:
    std::set<std::string> held_;
};

}  // namespace tickora
