#include "feeder/publish_sink.h"

#include <cassert>

#include "base/error_log.h"
#include "base/text.h"

namespace tickora {

PublishSink::PublishSink(const Settings& settings, PublishTarget target, PublisherOptions options) {
    publisher_ = std::make_unique<Publisher>(std::move(target), settings.scrips, settings.barPeriod, options);
}

void PublishSink::writeRecord(const QuoteBar& record) {
    assert(record.scrip >= 0);
    records_.push_back({static_cast<std::uint32_t>(record.scrip), record});
}

void PublishSink::endRecords() { dropped_ = publisher_->publish(records_); }

bool PublishSink::deliverCycle(int) {
    if (dropped_ > 0) logError(Text("Publish queue full - ") << dropped_ << " messages dropped");
    dropped_ = 0;
    return false;
}

void PublishSink::stop() { publisher_->stop(); }

}  // namespace tickora
