#include "feeder/quote_sinks.h"

#include "feeder/charting_sink.h"
#include "feeder/files_sink.h"
#include "feeder/ntdirect_sink.h"
#include "feeder/publish_sink.h"
#include "feeder/store_sink.h"

namespace tickora {

std::vector<std::unique_ptr<QuoteSink>> makeQuoteSinks(const Settings& settings, const std::string& todayDate,
                                                       CallBounds bounds) {
    std::vector<std::unique_ptr<QuoteSink>> sinks;
    if (settings.ntDirectClient()) {
        sinks.push_back(std::make_unique<NTDirectSink>(settings, bounds));
    } else if (settings.filesOnlyClient()) {
        sinks.push_back(std::make_unique<FilesSink>(settings));
    } else {
        sinks.push_back(std::make_unique<ChartingSink>(settings, todayDate, bounds));
    }
    // Beside whichever output the client is: the client's sink stays first,
    // for the archives and the status line.
    if (!settings.storePath.empty()) sinks.push_back(std::make_unique<StoreSink>(settings, todayDate));
    if (auto target = publishTargetOf(settings)) {
        sinks.push_back(std::make_unique<PublishSink>(settings, std::move(*target)));
    }
    return sinks;
}

}  // namespace tickora
