#pragma once
// The desk feed as an output: every record of a cycle goes to the
// publisher (desk/publisher.h), which sends it to the broker on a thread
// of its own. Beside the output the Client setting chooses, never instead.

#include <memory>
#include <vector>

#include "config/settings.h"
#include "desk/publisher.h"
#include "feeder/quote_sink.h"

namespace tickora {

class PublishSink : public QuoteSink {
public:
    PublishSink(const Settings& settings, PublishTarget target, PublisherOptions options = {});

    void beginCycle() override { records_.clear(); }
    // Copies the record: the bar lock is held.
    void writeRecord(const QuoteBar& record) override;
    // Hands the cycle to the publisher, outside the bar lock.
    void endRecords() override;
    // Says what the full queue dropped; the status line is the other
    // outputs' to tell.
    bool deliverCycle(int recordsWritten) override;
    const char* lastOutputName() const override { return "last publish "; }
    Backlog backlog() const override { return publisher_->backlog(); }
    std::string_view behindMark() const override { return "publish behind"; }
    void stop() override;

private:
    std::vector<PublishedRecord> records_;
    std::size_t dropped_ = 0;
    std::unique_ptr<Publisher> publisher_;
};

}  // namespace tickora
