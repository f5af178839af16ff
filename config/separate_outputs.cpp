#include "config/separate_outputs.h"

#include <map>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "config/output_files.h"
#include "config/settings.h"
#include "platform/file_identity.h"
#include "platform/paths.h"

namespace tickora {
namespace {

constexpr std::size_t kDayDigits = 8;  // YYYYMMDD

struct Output {
    std::string what;  // as a message names it
    std::string path;
};

[[noreturn]] void refuse(const std::string& one, const std::string& other, const std::string& path) {
    throw Failure(one + " and " + other + " are one file - " + path);
}

// The files of every day at once: a path's key matches when it is the
// pattern's key with the day's eight digits in their place.
class DayFilePattern {
public:
    explicit DayFilePattern(const DayFileNames& names)
        : key_(platform::comparablePath(names.prefix + std::string(kDayDigits, '0') + names.suffix)),
          dayAt_(platform::comparablePath(names.prefix).size()) {}

    // The day whose file the key names, if any.
    std::optional<std::string> dayOf(const std::string& key) const {
        if (key.size() != key_.size() || key.compare(0, dayAt_, key_, 0, dayAt_) != 0) return std::nullopt;
        const std::size_t dayEnd = dayAt_ + kDayDigits;
        if (key.compare(dayEnd, std::string::npos, key_, dayEnd, std::string::npos) != 0) return std::nullopt;
        for (std::size_t at = dayAt_; at < dayEnd; ++at) {
            if (key[at] < '0' || key[at] > '9') return std::nullopt;
        }
        return key.substr(dayAt_, kDayDigits);
    }

private:
    std::string key_;
    std::size_t dayAt_;
};

}  // namespace

DayFileNames recordingFileNames(const std::string& target) {
    const std::size_t nameStart = platform::folderPart(target).size();
    if (nameStart == target.size()) return {target + "record-", ".txt"};
    // The day goes before the extension of the file's own name.
    const std::size_t dot = target.rfind('.');
    const std::size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : target.size();
    return {target.substr(0, stemEnd) + "-", target.substr(stemEnd)};
}

void requireSeparateOutputs(const Settings& settings, const std::string& errorLogPath) {
    std::vector<Output> outputs = {
        {std::string("the program's own ") + kQuotesFileName, settings.csvFilePath},
        {std::string("the program's own ") + kLastPricesFileName, settings.csvFolderPath + kLastPricesFileName},
        {std::string("the program's own ") + kGapsFileName, settings.csvFolderPath + kGapsFileName},
        {"the program's own errorLog.txt", errorLogPath},
    };
    if (settings.archive) {
        for (const ScripInfo& scrip : settings.scrips)
            outputs.push_back({"the archive of " + scrip.ticker, scrip.archivePath});
    }
    const auto storeAt = outputs.size();
    if (!settings.storePath.empty()) outputs.push_back({"Store", settings.storePath});

    // Settings' outputs come last, so that a message names them first.
    std::map<std::string, std::size_t> byKey;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto [held, added] = byKey.emplace(platform::comparablePath(outputs[i].path), i);
        if (!added) refuse(outputs[i].what, outputs[held->second].what, outputs[i].path);
    }
    // The store under another name of an existing file: a link, a short
    // name.
    if (const auto store = settings.storePath.empty() ? std::nullopt : platform::fileIdentity(settings.storePath)) {
        for (std::size_t i = 0; i < storeAt; ++i) {
            if (platform::fileIdentity(outputs[i].path) == store) refuse("Store", outputs[i].what, settings.storePath);
        }
    }

    if (settings.recordPath.empty()) return;
    const DayFilePattern recording(recordingFileNames(settings.recordPath));
    for (const auto& [key, index] : byKey) {
        const auto day = recording.dayOf(key);
        if (!day) continue;
        const std::string recordingOfTheDay = "Record's recording of " + *day;
        const Output& output = outputs[index];
        if (index >= storeAt) refuse(output.what, recordingOfTheDay, output.path);
        refuse(recordingOfTheDay, output.what, output.path);
    }
}

}  // namespace tickora
