#include "feeder/ntdirect.h"

#include "base/console.h"
#include "base/failure.h"
#include "base/text.h"
#include "quotes/record_label.h"

namespace tickora {

namespace {

// Said after "Unable to load NTDirect.dll" on the same line: what to do next.
std::string loadFailureReason(const platform::LoadFailure& failure) {
    using Kind = platform::LoadFailure::Kind;
    switch (failure.kind) {
        case Kind::NotFound: return "not found";
        case Kind::OtherBitness: {
            const std::string bits = std::to_string(failure.libraryBits);
            return "it is a " + bits + "-bit library: run the " + bits + "-bit tickora.exe";
        }
        default: return failure.detail;
    }
}

}  // namespace

NTDirectLib::NTDirectLib() {
    const auto library = platform::DynamicLibrary::load(kNTDirectLibrary);
    if (!library.loaded())
        throw Failure(Text("Unable to load NTDirect.dll - ") << loadFailureReason(library.failure()));
    last_ = reinterpret_cast<PlaybackFunction>(library.symbol("LastPlayback"));
    ask_ = reinterpret_cast<PlaybackFunction>(library.symbol("AskPlayback"));
    bid_ = reinterpret_cast<PlaybackFunction>(library.symbol("BidPlayback"));
    if (!last_) throw Failure("Unable to load Last() from NTDirect.dll");
    if (!ask_) throw Failure("Unable to load Ask() from NTDirect.dll");
    if (!bid_) throw Failure("Unable to load Bid() from NTDirect.dll");
}

std::int32_t NTDirectLib::lastPlayback(const std::string& instrument, double price, std::int32_t size,
                                       const std::string& timestamp) const {
    return last_(instrument.c_str(), price, size, timestamp.c_str());
}

std::int32_t NTDirectLib::askPlayback(const std::string& instrument, double price, std::int32_t size,
                                      const std::string& timestamp) const {
    return ask_(instrument.c_str(), price, size, timestamp.c_str());
}

std::int32_t NTDirectLib::bidPlayback(const std::string& instrument, double price, std::int32_t size,
                                      const std::string& timestamp) const {
    return bid_(instrument.c_str(), price, size, timestamp.c_str());
}

std::string ntTimestampFor(const QuoteBar& record) {
    std::string stamp(record.date);
    stamp += labelText(record.instant, BarPeriod::Second).view();
    return stamp;
}

void playBackRecord(const std::string& ticker, const QuoteBar& record, bool shown, std::vector<NTDirectPlay>& plays) {
    NTDirectPlay& played = plays.emplace_back();
    played.instrument = ticker;
    played.timestamp = ntTimestampFor(record);
    played.ltp = record.ltp;
    played.volume = record.volume;
    if (record.bid == 0 && record.ask == 0) return;
    played.quoted = true;
    played.ask = record.ask;
    played.askQty = record.askQty;
    played.bid = record.bid;
    played.bidQty = record.bidQty;
    if (record.bidQty == 0 && record.askQty == 0) {
        if (record.ask - record.ltp <= record.ltp - record.bid) {
            played.askQty = record.volume;
        } else {
            played.bidQty = record.volume;
        }
    }
    played.shown = shown;
}

void play(const NTDirectLib& library, const NTDirectPlay& record) {
    library.lastPlayback(record.instrument, record.ltp, record.volume, record.timestamp);
    if (!record.quoted) return;
    library.askPlayback(record.instrument, record.ask, record.askQty, record.timestamp);
    library.bidPlayback(record.instrument, record.bid, record.bidQty, record.timestamp);
    if (record.shown) {
        writeConsoleLine(Text() << record.instrument << "," << record.timestamp << "," << record.ltp << ","
                                << record.volume << "," << record.bid << "," << record.ask << "," << record.bidQty
                                << "," << record.askQty << ",");
    }
}

}  // namespace tickora
