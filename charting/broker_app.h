#pragma once
// The link to AmiBroker through its automation object "Broker.Application".
// A BrokerApp belongs to the thread that built it: it enters a
// single-threaded apartment there, and every call is made from it.

#include <span>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "platform/com_apartment.h"
#include "platform/com_ptr.h"

namespace tickora {

inline constexpr const char* kBrokerProgId = "Broker.Application";

// The application cannot be reached, or its process is gone: its text is
// the failure's ("Cant Connect to Amibroker", "Dispatch Failed - <id>").
// Where healing is on, the link is made again instead of ending the run.
class LinkLost : public Failure {
public:
    LinkLost(std::string text, HRESULT hr) : Failure(std::move(text)), hr_(hr) {}
    HRESULT hr() const { return hr_; }

private:
    HRESULT hr_;
};

// What the failure to connect adds when no application registers
// "Broker.Application".
inline constexpr std::string_view kNotInstalledHint =
    " - for a trial without the charting application set Client=Files";

class BrokerApp {
public:
    // Starts the application, makes it visible and, with a database path,
    // loads that database. Raises "Cant Connect to Amibroker" (a LinkLost)
    // when the application cannot be reached (followed by kNotInstalledHint
    // when it is not installed) and "Dispatch Failed - " for a failed call
    // (a LinkLost when the application's process is gone).
    BrokerApp(std::string formatFile, std::string databasePath, std::string quotesPath);
    // Saves the database (a failure is logged) and lets go of the
    // application, unless it was abandoned. Never raises.
    ~BrokerApp();
    // The application is gone: let go of it without another call.
    void abandon() { app_.reset(); }
    BrokerApp(const BrokerApp&) = delete;
    BrokerApp& operator=(const BrokerApp&) = delete;

    // Has the application import the quotes file with the format file.
    void importQuotes();

    // The one path of every automation call. The arguments are given as
    // automation wants them: the last one first. Raises "Dispatch Failed - "
    // with the member's DISPID when the call fails.
    HRESULT invokeMember(DISPID dispid, WORD flags, std::span<VARIANTARG> reversedArguments = {},
                         std::span<DISPID> namedArguments = {});

    DISPID dispidRefreshAll() const { return dispidRefreshAll_; }

private:
    void openDatabase();
    DISPID lookUp(const char* member) const;

    platform::ComApartment apartment_{platform::ComApartment::Kind::SingleThreaded};
    std::string databasePath_;
    std::string quotesPath_;
    std::string formatFile_;
    platform::ComPtr<IDispatch> app_;
    DISPID dispidVisible_ = DISPID_UNKNOWN;
    DISPID dispidSaveDatabase_ = DISPID_UNKNOWN;
    DISPID dispidLoadDatabase_ = DISPID_UNKNOWN;
    DISPID dispidImport_ = DISPID_UNKNOWN;
    DISPID dispidRefreshAll_ = DISPID_UNKNOWN;
};

}  // namespace tickora
