#pragma once
// A stand-in for AmiBroker's automation object on platforms without it,
// under "Broker.Application". It answers the five members Tickora calls,
// appends one line per call to a journal ("broker-journal.txt" in the
// working folder, or TICKORA_BROKER_JOURNAL), and on every Import keeps
// the imported bars in a database folder (the loaded database path, else
// "broker-db/"), one "<symbol>.csv" per symbol (named as Tickora names its
// archives), where a bar with the date and time of an earlier one replaces
// it.
//
// With TICKORA_BROKER_DIES_AFTER=N, the object that takes the process's
// N-th Import "dies" after it: every later call fails with
// RPC_E_DISCONNECTED, as when the user closes the application. Objects
// made afterwards work, and take the database up where it was.
//
// With TICKORA_BROKER_IN_MEMORY=1 the database works as the application's
// own does: imports change an open copy ("<folder>.open/"), SaveDatabase
// writes that copy to the database folder, and LoadDatabase (or the first
// import) opens the folder afresh, so the bars imported after the last
// save are lost when the application dies or its process ends unsaved.
//
// With TICKORA_BROKER_HANGS_AFTER=N, the process's N-th Import never
// returns, as an application that has stopped answering.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_object.h"
#include "servers/server_objects.h"

namespace tickora::servers {

inline constexpr const char* kBrokerStandInProgId = "Broker.Application";
// {9D2A61E4-7F03-4B1C-8E5D-0A6B3C9F1E27}
inline constexpr CLSID CLSID_BrokerStandIn = {
    0x9D2A61E4, 0x7F03, 0x4B1C, {0x8E, 0x5D, 0x0A, 0x6B, 0x3C, 0x9F, 0x1E, 0x27}};

class BrokerStandIn final : public platform::ComObject<BrokerStandIn, IDispatch> {
public:
    static bool answers(REFIID riid) { return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch); }
    enum Member : DISPID { Visible = 1, SaveDatabase, LoadDatabase, Import, RefreshAll };

    static HRESULT create(REFIID riid, void** object);
    BrokerStandIn() { ServerObjects::created(); }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError) override;

private:
    ~BrokerStandIn() override { ServerObjects::destroyed(false); }

    void journal(const std::string& line) const;
    void importFile(const std::string& file);
    std::string databaseFolder() const;  // where imports go
    std::string savedFolder() const;
    void openCopy();
    void save();
    std::string symbolFile(const std::string& symbol) const;
    struct LastBar;
    LastBar& lastBarOf(const std::string& symbol, const std::string& path);
    // Keeps bars: a bar of the same date and time replaces one kept.
    void storeAll(const std::string& symbol, const std::vector<std::pair<std::string, std::string>>& bars);
    void store(const std::string& symbol, const std::string& when, const std::string& line);

    std::string databasePath_;
    bool dead_ = false;
    bool opened_ = false;  // in memory: the open copy is made
    // Per symbol, where its file's last bar begins, so that the common
    // cases (a new bar, or the last one again) cost an append and no
    // reading: memory and time per import stay flat over a long run.
    struct LastBar {
        std::string when;  // "date,time"; empty for a file without bars
        std::uintmax_t start = 0;
    };
    std::map<std::string, LastBar> lastBars_;
};

}  // namespace tickora::servers
