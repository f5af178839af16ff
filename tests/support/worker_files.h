#pragma once
// A settings file for a test Worker: the keys a test names, on top of
// defaults that pass every check, written into a temporary folder whose
// "out/" subfolder is the output folder.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/worker.h"
#include "tests/support/temp_folder.h"

namespace tickora::testing {

class WorkerFiles {
public:
    WorkerFiles();

    // Sets a key; an empty value removes it.
    WorkerFiles& set(const std::string& key, const std::string& value);
    WorkerFiles& scrips(const std::vector<std::string>& definitions);

    std::string settingsPath() const { return folder_.file("Tickora.ini"); }
    std::string outputFolder() const { return folder_.withSeparator() + "out/"; }
    std::string outputFile(const std::string& name) const { return outputFolder() + name; }
    const TempFolder& folder() const { return folder_; }

    // Writes the file and builds a Worker on it.
    std::unique_ptr<Worker> makeWorker() const;
    void write() const;

private:
    TempFolder folder_;
    std::map<std::string, std::string> keys_;
    std::vector<std::string> scrips_;
};

// The text of the failure that reading the files' settings raises, or "no
// failure".
std::string failureOf(const WorkerFiles& files);

}  // namespace tickora::testing
