#include "feeder/publish_sink.h"

#include "base/error_log.h"
#include "base/text.h"

namespace tickora {

PublishSink::PublishSink(const Settings& settings, PublishTarget target, PublisherOptions options)
    : scrips_(settings.scrips) {
    for (std::size_t i = 0; i < settings.scrips.size(); ++i)
        scripOfTicker_.emplace(settings.scrips[i].ticker, static_cast<std::uint32_t>(i));
    publisher_ = std::make_unique<Publisher>(std::move(target), settings.scrips, settings.barPeriod, options);
}

std::optional<std::uint32_t> PublishSink::scripOf(const std::string& ticker) {
    // The feeder goes through the scrips in their order: the scrip is
    // nearly always the last one's or the next.
    for (const std::size_t at : {nextScrip_, nextScrip_ + 1}) {
        if (at < scrips_.size() && scrips_[at].ticker == ticker) return static_cast<std::uint32_t>(at);
    }
    const auto found = scripOfTicker_.find(ticker);
    if (found == scripOfTicker_.end()) return std::nullopt;
    return found->second;
}

void PublishSink::writeRecord(const std::string& ticker, QuoteBar& record) {
    const auto scrip = scripOf(ticker);
    if (!scrip) return;
    nextScrip_ = *scrip;
    records_.push_back({*scrip, record});
}

void PublishSink::endRecords() { dropped_ = publisher_->publish(records_); }

bool PublishSink::deliverCycle(int) {
    if (dropped_ > 0) logError(Text("Publish queue full - ") << dropped_ << " messages dropped");
    dropped_ = 0;
    return false;
}

void PublishSink::stop() { publisher_->stop(); }

}  // namespace tickora
