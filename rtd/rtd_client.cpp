#include "rtd/rtd_client.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/error_log.h"
#include "base/failure.h"
#include "base/text.h"
#include "platform/automation.h"
#include "platform/peer_gone.h"
#include "platform/type_library.h"
#include "rtd/refresh.h"

namespace tickora {

bool usesMktWatchPrefix(const std::string& progId) {
    static const std::string special = "NOW.ScripRTD";
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return progId.size() == special.size() && std::equal(progId.begin(), progId.end(), special.begin(),
                                                         [&](char a, char b) { return lower(a) == lower(b); });
}

namespace {

// TYPE_E_...: the interfaces cannot be carried between the processes.
bool isTypeLibraryFailure(HRESULT hr) {
    const auto code = static_cast<std::uint32_t>(hr);
    return (code & 0xFFFF0000u) == 0x80020000u && (code & 0xFFFFu) >= 0x8000u;
}

}  // namespace

std::string connectWaitingText(const std::string& progId, bool registered, int attempts) {
    const std::string start = "Unable to connect to application ";
    const std::string count = (Text(" Waiting (") << attempts << ")").str();
    // A status line that wraps would stack: the question gets shorter and
    // then gives way, and then what does not fit of the ProgID.
    const std::string questions[] = {registered ? " - is it running?" : " - is it registered?",
                                     registered ? " - running?" : " - registered?", " -"};
    for (const std::string& question : questions) {
        if (start.size() + progId.size() + question.size() + count.size() <= kStatusWidth) {
            return start + progId + question + count;
        }
    }
    const std::size_t room = kStatusWidth - start.size() - questions[2].size() - count.size();
    return start + progId.substr(0, room - 3) + "..." + questions[2] + count;
}

RTDClient::RTDClient(platform::Event interrupt, std::string updateEventName)
    : interrupt_(std::move(interrupt)), updateEventName_(std::move(updateEventName)) {}

bool RTDClient::pauseBeforeRetry() const {
    if (!interrupt_) {
        std::this_thread::sleep_for(kRetryPause);
        return true;
    }
    return !interrupt_.waitFor(kRetryPause);
}

bool RTDClient::connect(const std::string& progId) {
    progId_ = progId;
    mktWatchPrefix_ = usesMktWatchPrefix(progId);
    const platform::OleString wideProgId = platform::toOleString(progId);
    if (!apartment_) apartment_.emplace(platform::ComApartment::Kind::MultiThreaded);
    // Without the RTD interfaces registered (no spreadsheet program on the
    // machine), the calls to a server in another process cannot be carried.
    platform::registerEmbeddedTypeLibraryFor(IID_IRtdServer);
    CLSID clsid = GUID_NULL;
    const bool registered = SUCCEEDED(CLSIDFromProgID(wideProgId.c_str(), &clsid));
    int attempts = 0;
    bool logged = false;
    for (HRESULT hr;
         FAILED(hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IRtdServer, server_.putVoid()));) {
        if (isTypeLibraryFailure(hr)) {
            writeConsoleStatus(Text("Unable to connect to application (type library - hr - ") << hr << "). Waiting ");
        } else {
            // One line that counts the attempts; the log has it once.
            if (!std::exchange(logged, true)) {
                appendErrorLog("Unable to connect to application " + progId +
                               (registered ? " - is it running?" : " - is it registered?"));
            }
            writeConsoleStatus(connectWaitingText(progId, registered, attempts + 1));
        }
        ++attempts;
        if (!pauseBeforeRetry()) return false;
    }
    writeConsoleLine("RTD Application Connected ");
    return true;
}

bool RTDClient::startServer() {
    for (;;) {
        try {
            updateSink_ = createUpdateSink(updateEventName_);
            break;
        } catch (const Failure& failure) {
            writeConsoleStatus("Unable to create the update sink - " + failure.text());
        } catch (const std::bad_alloc&) {
            writeConsoleStatus(Text("Unable to create the update sink - hr - ") << E_OUTOFMEMORY);
        }
        if (!pauseBeforeRetry()) return false;
    }
    LONG started = -1;
    server_->ServerStart(updateSink_.get(), &started);
    while (started <= 0) {
        writeConsoleStatus("Unable to start RTD Server. Waiting ");
        if (!pauseBeforeRetry()) return false;
        server_->ServerStart(updateSink_.get(), &started);
    }
    writeConsoleLine("RTD Server Started ");
    return true;
}

void RTDClient::connectTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText) {
    if (fieldText.empty()) return;
    subscriptions_.add(topicId, topicName, fieldText);
    subscribe(topicId, topicName, fieldText, true);
}

bool RTDClient::subscribe(std::int32_t topicId, const std::string& topicName, const std::string& fieldText,
                          bool report) {
    std::vector<std::string> strings;
    if (mktWatchPrefix_) strings.push_back("MktWatch");
    strings.push_back(topicName);
    strings.push_back(fieldText);

    platform::OwnedSafeArray array(SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(strings.size())));
    for (LONG i = 0; i < static_cast<LONG>(strings.size()); ++i) {
        platform::OwnedVariant element;
        element.get().vt = VT_BSTR;
        element.get().bstrVal = platform::OwnedBstr(strings[i]).release();
        SafeArrayPutElement(array.get(), &i, &element);
    }
    VARIANT_BOOL getNewValues = VARIANT_TRUE;
    platform::OwnedVariant initialValue;  // the values come with the refreshes
    SAFEARRAY* passed = array.get();
    const HRESULT hr = server_->ConnectData(topicId, &passed, &getNewValues, initialValue.put());
    if (FAILED(hr)) {
        writeConsoleLine(Text("Topic Connection Failed - ")
                         << topicName << " | " << fieldText << " - hr - " << hr << " - " << (mktWatchPrefix_ ? 1 : 0));
        return false;
    }
    if (report) writeConsoleLine(Text("Topic Connected - ") << topicId << " - " << topicName << " | " << fieldText);
    connectedTopics_.insert(topicId);
    return true;
}

bool RTDClient::heartbeat() {
    if (!server_) return false;
    LONG alive = 0;
    const HRESULT hr = server_->Heartbeat(&alive);
    if (FAILED(hr) && !platform::meansPeerGone(hr)) {
        if (!heartbeatFailureShown_) writeConsoleLine(Text("Heartbeat Failed - hr - ") << hr);
        heartbeatFailureShown_ = true;
        return true;
    }
    return SUCCEEDED(hr) && alive > 0;
}

bool RTDClient::replaceLostServer() {
    // A server that is gone cannot take its topics back: nothing is said
    // to it, so that nothing waits on it.
    server_.reset();
    serverGivenUp_.store(false);
    connectedTopics_.clear();
    // The new instance may be another build of the server (the terminal
    // was updated meanwhile): its arrays are read by its own.
    serverLayout_.forget();
    if (!connect(progId_) || !startServer()) return false;
    int connected = 0;
    bool interrupted = false;
    subscriptions_.forEach([&](std::int32_t topicId, const std::string& topicName, const std::string& fieldText) {
        interrupted = interrupt_ && interrupt_.isSet();
        if (!interrupted) connected += subscribe(topicId, topicName, fieldText, false);
        return !interrupted;
    });
    if (interrupted) return false;
    writeConsoleLine(Text("RTD Server Back - ") << connected << " topics connected");
    return true;
}

Refresh RTDClient::refreshData() {
    if (!server_) return {};
    Refresh refresh =
        tickora::refreshData(*server_.get(), connectedTopics_, serverLayout_, refreshNotices_, batchOrder_);
    if (refresh.batch) serverGivenUp_.store(false);  // it was not gone after all
    return refresh;
}

void RTDClient::disconnectTopic(std::int32_t topicId) {
    const HRESULT hr = server_->DisconnectData(topicId);
    if (FAILED(hr)) writeConsoleLine(Text("Topic Disconnection Failed - ") << topicId << " - hr - " << hr);
    connectedTopics_.erase(topicId);
}

void RTDClient::stopServer() {
    if (!server_) return;
    const HRESULT hr = server_->ServerTerminate();
    if (FAILED(hr)) writeConsoleLine(Text("stopServer Failed - ") << " - hr - " << hr);
}

void RTDClient::tearDown(Release release) {
    if (tornDown_) return;
    tornDown_ = true;
    {
        // The teardown may run on another thread than connect(): it is in
        // the multithreaded apartment for its own calls.
        const platform::ComApartment apartment(platform::ComApartment::Kind::MultiThreaded);
        // A server given up is gone: every call could only fail, or wait on
        // a process that no longer answers.
        if (!serverGivenUp_.load()) {
            for (const std::int32_t topicId : connectedTopics_.ids()) disconnectTopic(topicId);
            stopServer();
        }
        if (release == Release::Now) {
            server_.reset();
            updateSink_.reset();
        }
    }
    writeConsoleLine("RTDClient Stopped");
}

RTDClient::~RTDClient() { tearDown(Release::Now); }

}  // namespace tickora
