#include "feeder/publish_sink.h"

#include "base/error_log.h"
#include "base/text.h"

namespace tickora {

PublishSink::PublishSink(const Settings& settings, PublishTarget target, PublisherOptions options) {
    for (std::size_t i = 0; i < settings.scrips.size(); ++i)
        scripOfTicker_.emplace(settings.scrips[i].ticker, static_cast<std::uint32_t>(i));
    publisher_ = std::make_unique<Publisher>(std::move(target), settings.scrips, settings.barPeriod, options);
}

void PublishSink::writeRecord(const std::string& ticker, QuoteBar& record) {
    const auto found = scripOfTicker_.find(ticker);
    if (found != scripOfTicker_.end()) records_.push_back({found->second, record});
}

void PublishSink::endRecords() { dropped_ = publisher_->publish(records_); }

bool PublishSink::deliverCycle(int) {
    if (dropped_ > 0) logError(Text("Publish queue full - ") << dropped_ << " messages dropped");
    dropped_ = 0;
    return false;
}

void PublishSink::stop() { publisher_->stop(); }

}  // namespace tickora
