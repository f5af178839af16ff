#include "tests/support/worker_files.h"

#include <sstream>

#include "base/failure.h"

namespace tickora::testing {

WorkerFiles::WorkerFiles() {
    keys_["RefreshPeriod"] = "1000";
    keys_["CSVFolderPath"] = outputFolder();
    scrips_ = {"ACC-EQ;ACC;LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ"};
}

WorkerFiles& WorkerFiles::set(const std::string& key, const std::string& value) {
    if (value.empty()) {
        keys_.erase(key);
    } else {
        keys_[key] = value;
    }
    return *this;
}

WorkerFiles& WorkerFiles::scrips(const std::vector<std::string>& definitions) {
    scrips_ = definitions;
    return *this;
}

void WorkerFiles::write() const {
    std::ostringstream text;
    text << "[Tickora]\n";
    for (const auto& [key, value] : keys_) text << key << "=" << value << "\n";
    for (std::size_t i = 0; i < scrips_.size(); ++i) text << "Scrip" << i + 1 << "=" << scrips_[i] << "\n";
    writeFile(settingsPath(), text.str());
}

std::unique_ptr<Worker> WorkerFiles::makeWorker() const {
    write();
    return std::make_unique<Worker>(SettingsFile(settingsPath()));
}

std::string failureOf(const WorkerFiles& files) {
    files.write();
    try {
        readSettings(SettingsFile(files.settingsPath()));
    } catch (const Failure& failure) {
        return failure.text();
    }
    return "no failure";
}

}  // namespace tickora::testing
