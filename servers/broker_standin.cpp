#include "servers/broker_standin.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"
#include "config/archive_names.h"
#include "platform/automation.h"
#include "platform/filesystem.h"
#include "platform/peer_gone.h"
#include "quotes/value_conversion.h"

namespace tickora::servers {
namespace {

// Imports of the process, for TICKORA_BROKER_DIES_AFTER.
std::atomic<int> importsTaken{0};

bool diesAfterThisImport(int import) {
    const char* after = std::getenv("TICKORA_BROKER_DIES_AFTER");
    return after && std::atoi(after) > 0 && import == std::atoi(after);
}

void hangAtThisImport(int import) {
    const char* at = std::getenv("TICKORA_BROKER_HANGS_AFTER");
    if (!at || std::atoi(at) <= 0 || import != std::atoi(at)) return;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// A bar line's symbol and its "date,time", which names the bar.
std::optional<std::pair<std::string, std::string>> symbolAndTime(const std::string& line) {
    const auto first = line.find(',');
    const auto second = first == std::string::npos ? first : line.find(',', first + 1);
    const auto third = second == std::string::npos ? second : line.find(',', second + 1);
    if (third == std::string::npos) return std::nullopt;
    return std::pair{line.substr(0, first), line.substr(first + 1, third - first - 1)};
}

bool inMemory() {
    const char* value = std::getenv("TICKORA_BROKER_IN_MEMORY");
    return value && std::string(value) == "1";
}

std::string journalPath() {
    const char* path = std::getenv("TICKORA_BROKER_JOURNAL");
    return path && *path ? path : "broker-journal.txt";
}

// Positional argument n (0 = first) of an automation call.
const VARIANT* argument(const DISPPARAMS* params, UINT n) {
    if (!params || n >= params->cArgs) return nullptr;
    return &params->rgvarg[params->cArgs - 1 - n];
}

std::string argumentText(const DISPPARAMS* params, UINT n) {
    const VARIANT* value = argument(params, n);
    return value ? toText(*value) : std::string();
}

}  // namespace

HRESULT BrokerStandIn::create(REFIID riid, void** object) {
    return platform::createObject<BrokerStandIn>(riid, object);
}

HRESULT BrokerStandIn::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT BrokerStandIn::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT BrokerStandIn::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    static const std::map<std::string, DISPID> members = {
        {"Visible", Visible}, {"SaveDatabase", SaveDatabase}, {"LoadDatabase", LoadDatabase},
        {"Import", Import},   {"RefreshAll", RefreshAll},
    };
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        std::size_t length = 0;
        while (names[i][length]) ++length;
        const auto found = members.find(platform::toNarrow(names[i], length));
        ids[i] = found == members.end() ? DISPID_UNKNOWN : found->second;
        if (found == members.end()) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT BrokerStandIn::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              UINT*) {
    if (result) VariantInit(result);
    if (dead_) return platform::kObjectDisconnected;
    switch (id) {
        case Visible:
            if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
            journal("Visible " + argumentText(params, 0));
            return S_OK;
        case SaveDatabase:
            journal("SaveDatabase");
            save();
            return S_OK;
        case LoadDatabase:
            databasePath_ = argumentText(params, 0);
            journal("LoadDatabase " + databasePath_);
            if (inMemory()) openCopy();
            return S_OK;
        case Import: {
            const std::string file = argumentText(params, 1);
            journal("Import " + argumentText(params, 0) + " " + file + " " + argumentText(params, 2));
            if (inMemory() && !opened_) openCopy();
            const int import = ++importsTaken;
            hangAtThisImport(import);
            importFile(file);
            dead_ = diesAfterThisImport(import);
            return S_OK;
        }
        case RefreshAll: journal("RefreshAll"); return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

void BrokerStandIn::journal(const std::string& line) const {
    std::ofstream out(journalPath(), std::ios::app);
    out << line << '\n';
}

std::string BrokerStandIn::savedFolder() const {
    std::string folder = databasePath_.empty() ? std::string("broker-db") : databasePath_;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

std::string BrokerStandIn::databaseFolder() const {
    if (!inMemory()) return savedFolder();
    const std::string saved = savedFolder();
    return saved.substr(0, saved.size() - 1) + ".open/";
}

void BrokerStandIn::openCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(databaseFolder(), ignored);
    if (std::filesystem::exists(savedFolder(), ignored)) {
        std::filesystem::copy(savedFolder(), databaseFolder(), std::filesystem::copy_options::recursive, ignored);
    }
    lastBars_.clear();
    opened_ = true;
}

void BrokerStandIn::save() {
    if (!inMemory() || !opened_) return;
    std::error_code ignored;
    std::filesystem::remove_all(savedFolder(), ignored);
    std::filesystem::copy(databaseFolder(), savedFolder(), std::filesystem::copy_options::recursive, ignored);
}

// The same safe name as Tickora's archives: a symbol such as "../x" stays
// a file inside the database folder.
std::string BrokerStandIn::symbolFile(const std::string& symbol) const {
    return databaseFolder() + archiveNameFor(symbol) + ".csv";
}

void BrokerStandIn::importFile(const std::string& file) {
    std::ifstream in(file);
    platform::createFolder(databaseFolder());
    // Per symbol, its bars in the file's order: one open per symbol and import.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> bySymbol;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (auto named = symbolAndTime(line))
            bySymbol[named->first].emplace_back(std::move(named->second), std::move(line));
    }
    for (auto& [symbol, bars] : bySymbol) storeAll(symbol, bars);
}

BrokerStandIn::LastBar& BrokerStandIn::lastBarOf(const std::string& symbol, const std::string& path) {
    auto known = lastBars_.find(symbol);
    if (known != lastBars_.end()) return known->second;
    // A database kept by an earlier object (the application restarted).
    LastBar last;
    std::ifstream in(path, std::ios::binary);
    std::uintmax_t at = 0;
    for (std::string kept; std::getline(in, kept); at += kept.size() + 1) {
        if (const auto named = symbolAndTime(kept)) last = {named->second, at};
    }
    return lastBars_.emplace(symbol, last).first->second;
}

// The usual import: bars in time order, from the file's last one on. The
// same bar twice in a row keeps the later line; a first bar of the file's
// last time replaces it. Anything else goes bar by bar.
void BrokerStandIn::storeAll(const std::string& symbol, const std::vector<std::pair<std::string, std::string>>& bars) {
    const std::string path = symbolFile(symbol);
    LastBar& last = lastBarOf(symbol, path);
    std::string previous = last.when;
    for (const auto& [when, line] : bars) {
        if (when < previous) {
            for (const auto& [earlier, bar] : bars) store(symbol, earlier, bar);
            return;
        }
        previous = when;
    }
    std::vector<const std::pair<std::string, std::string>*> kept;
    for (const auto& bar : bars) {
        if (!kept.empty() && kept.back()->first == bar.first) {
            kept.back() = &bar;
        } else {
            kept.push_back(&bar);
        }
    }
    std::error_code noSize;
    if (!last.when.empty() && kept.front()->first == last.when) std::filesystem::resize_file(path, last.start, noSize);
    const auto size = std::filesystem::file_size(path, noSize);
    std::uintmax_t at = noSize ? 0 : size;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (const auto* bar : kept) {
        last = {bar->first, at};
        out << bar->second << '\n';
        at += bar->second.size() + 1;
    }
}

void BrokerStandIn::store(const std::string& symbol, const std::string& when, const std::string& line) {
    const std::string path = symbolFile(symbol);
    LastBar& last = lastBarOf(symbol, path);
    std::error_code noSize;
    if (!last.when.empty() && when == last.when) {
        std::filesystem::resize_file(path, last.start, noSize);  // the last bar again
    } else if (!last.when.empty() && when < last.when) {
        // An earlier bar (rare): replaced where it stands, or added.
        std::vector<std::string> lines;
        bool replaced = false;
        std::ifstream in(path, std::ios::binary);
        for (std::string kept; std::getline(in, kept);) {
            const auto named = symbolAndTime(kept);
            replaced = replaced || (named && named->second == when);
            lines.push_back(named && named->second == when ? line : kept);
        }
        in.close();
        if (!replaced) lines.push_back(line);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::uintmax_t at = 0;
        for (const std::string& kept : lines) {
            last.start = at;
            out << kept << '\n';
            at += kept.size() + 1;
        }
        const auto named = symbolAndTime(lines.back());
        last.when = named ? named->second : std::string();
        return;
    }
    const auto size = std::filesystem::file_size(path, noSize);
    last = {when, noSize ? 0 : size};
    std::ofstream(path, std::ios::binary | std::ios::app) << line << '\n';
}

}  // namespace tickora::servers
