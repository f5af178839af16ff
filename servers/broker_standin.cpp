#include "servers/broker_standin.h"

#include "core/text.h"
#include "platform/automation.h"
#include "platform/filesystem.h"
#include "platform/peer_gone.h"
#include "quotes/value_conversion.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <utility>
#include <set>

namespace tickora::servers {
namespace {

// Imports of the process, for TICKORA_BROKER_DIES_AFTER.
std::atomic<int> importsTaken{0};

bool diesAfterThisImport() {
    const char* after = std::getenv("TICKORA_BROKER_DIES_AFTER");
    return after && std::atoi(after) > 0 && ++importsTaken == std::atoi(after);
}

// A bar line's symbol and its "date,time", which names the bar.
std::optional<std::pair<std::string, std::string>> symbolAndTime(const std::string& line) {
    const auto first = line.find(',');
    const auto second = first == std::string::npos ? first : line.find(',', first + 1);
    const auto third = second == std::string::npos ? second : line.find(',', second + 1);
    if (third == std::string::npos) return std::nullopt;
    return std::pair{line.substr(0, first), line.substr(first + 1, third - first - 1)};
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

HRESULT BrokerStandIn::create(REFIID riid, void** object) { return platform::createObject<BrokerStandIn>(riid, object); }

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
            return S_OK;
        case LoadDatabase:
            databasePath_ = argumentText(params, 0);
            journal("LoadDatabase " + databasePath_);
            return S_OK;
        case Import: {
            const std::string file = argumentText(params, 1);
            journal("Import " + argumentText(params, 0) + " " + file + " " + argumentText(params, 2));
            importFile(file);
            dead_ = diesAfterThisImport();
            return S_OK;
        }
        case RefreshAll:
            journal("RefreshAll");
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

void BrokerStandIn::journal(const std::string& line) const {
    std::ofstream out(journalPath(), std::ios::app);
    out << line << '\n';
}

std::string BrokerStandIn::databaseFolder() const {
    std::string folder = databasePath_.empty() ? std::string("broker-db") : databasePath_;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

BrokerStandIn::SymbolBars& BrokerStandIn::barsOf(const std::string& symbol) {
    const auto known = bars_.find(symbol);
    if (known != bars_.end()) return known->second;
    // A database kept by an earlier object (the application restarted).
    SymbolBars& bars = bars_[symbol];
    std::ifstream in(databaseFolder() + symbol + ".csv");
    for (std::string line; std::getline(in, line);) {
        const auto named = symbolAndTime(line);
        if (!named) continue;
        bars.byTime.emplace(named->second, bars.lines.size());
        bars.lines.push_back(line);
    }
    return bars;
}

void BrokerStandIn::importFile(const std::string& file) {
    std::ifstream in(file);
    std::set<std::string> touched;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto named = symbolAndTime(line);
        if (!named) continue;
        const auto& [symbol, when] = *named;
        SymbolBars& bars = barsOf(symbol);
        const auto known = bars.byTime.find(when);
        if (known != bars.byTime.end()) {
            bars.lines[known->second] = line;
        } else {
            bars.byTime.emplace(when, bars.lines.size());
            bars.lines.push_back(line);
        }
        touched.insert(symbol);
    }
    const std::string folder = databaseFolder();
    platform::createFolder(folder);
    for (const std::string& symbol : touched) {
        std::ofstream out(folder + symbol + ".csv", std::ios::trunc);
        for (const std::string& line : bars_[symbol].lines) out << line << '\n';
    }
}

}  // namespace tickora::servers
