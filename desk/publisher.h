#pragma once
// The desk feed's publisher: a thread of its own that sends every record
// the feeder hands it to the broker, and each scrip's last values as a
// retained message, so that the feed never waits for the network.
//
// The feeder hands over each cycle's records at once (publish()). They
// wait in a bounded queue, in order; past the bound, records are dropped
// and counted. Each record goes out as one message; after a cycle's
// records, each scrip of the cycle's `last` with the newest of its records
// there, so that the broker retains every scrip's newest values for a late
// reader without a second message per record. A scrip's last values are
// never lost: when its records were dropped, a `last` with the newest of
// them goes out after the cycle being sent, and an older record sent later
// leaves the retained `last` as it is. Every message carries a sequence
// number that rises by one per message sent; a message the broker has not
// acknowledged when the connection drops is sent again, with the same
// number, before anything newer once the connection is back.
//
// While records wait (queued, or sent and not yet acknowledged) for longer
// than base/output_backlog.h calls behind, the publisher says so every
// 10 s, "Publish behind - <n> records waiting, <s> s" (<s>: the age of the
// oldest); at the stop it says how many never reached the broker, "Publish
// - <n> records not sent at the stop".

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/output_backlog.h"
#include "config/bar_period.h"
#include "config/scrip_info.h"
#include "desk/publish_target.h"
#include "platform/sync.h"
#include "quotes/quote_bar.h"

namespace tickora {

class MqttClient;

struct PublisherOptions {
    std::size_t queueLimit = 200000;  // records waiting to be sent
    std::size_t inFlightLimit = 1000;  // messages sent but not yet acknowledged
    std::chrono::milliseconds firstRetry{500};  // doubling after each failed attempt...
    std::chrono::milliseconds lastRetry{10000};  // ...up to this
    std::chrono::milliseconds connectTimeout{5000};
    // How long a stop waits to send what is queued and the "offline" status.
    std::chrono::milliseconds stopBound{1000};
    int keepAliveSeconds = 30;
};

// One record of a cycle: the scrip's index in the scrips and the record.
struct PublishedRecord {
    std::uint32_t scrip = 0;
    QuoteBar record;
    // Set by the publisher: the record's place among its scrip's records.
    std::uint64_t generation = 0;
};

class Publisher {
public:
    Publisher(PublishTarget target, const std::vector<ScripInfo>& scrips, BarPeriod period,
              PublisherOptions options = {});
    // Stops as stop() does.
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Queues the records in their order and empties the vector; never
    // waits for the broker. Returns how many were dropped because the
    // queue was full.
    std::size_t publish(std::vector<PublishedRecord>& records);
    // Sends what is queued and the "offline" status, within the stop
    // bound, disconnects and ends the thread; then says how many records
    // the broker did not acknowledge.
    void stop();
    // The records handed over that the broker has not acknowledged yet
    // (queued, being sent or in flight), and how long the oldest has waited.
    Backlog backlog() const;

private:
    // A message given to the broker and not yet acknowledged by it; mid 0
    // until it went out on the current connection.
    struct Sent {
        int mid = 0;
        bool last = false;
        std::uint32_t scrip = 0;
        std::string payload;
        BacklogTime handed{};  // a record's hand-over
    };
    struct QueuedCycle {
        std::vector<PublishedRecord> records;
        BacklogTime handed;
    };
    // What one connection's callbacks report, on the publisher thread.
    struct ConnectionState {
        bool accepted = false;
        int refusal = -1;
        int statusMid = -1;
        bool statusAcknowledged = false;
    };
    enum class Outcome { NotMade, Lost, Stopped };

    bool stopRequested();
    // The stop was asked for and its bound has passed.
    bool stopDue();
    void run();
    void waitOrStop(std::chrono::milliseconds timeout);
    // One connection, from its making to its loss or the stop; `reason`
    // says why it was not made or was lost.
    Outcome serveConnection(std::string& reason);
    // Says the connection is there: the first time, or after a loss.
    void connected();
    // How long the next loop may wait for the socket; waits for a new
    // cycle itself when there is nothing to send or to hear.
    std::chrono::milliseconds nextWait();
    // Whether anything waits to be sent.
    bool workWaiting();
    // Takes the next work from the queue: the last values a sent cycle
    // left, or the next cycle; false when there is none.
    bool takeWork();
    // The records of the cycle just taken whose `last` goes after it: each
    // scrip's newest, in their order.
    void findCycleLasts();
    // Gives the broker what is queued, as far as the in-flight bound
    // allows; returns a libmosquitto result.
    int sendQueued(MqttClient& client);
    void acknowledged(ConnectionState& state, int mid);
    // The stop: what is queued and the "offline" status, within the bound.
    void finish(MqttClient& client, ConnectionState& state);
    const std::string& topicOf(const Sent& sent) const;
    Backlog backlogAt(BacklogTime now) const TICKORA_REQUIRES(mutex_);
    // The behind line, when one is due.
    std::optional<std::string> behindLine(BacklogTime now) TICKORA_REQUIRES(mutex_);
    void sayIfBehind();
    // What the publisher thread holds, for backlog(): updated as a cycle
    // is taken, and (noteInHand) after acknowledgements came.
    void setInHand() TICKORA_REQUIRES(mutex_);
    void noteInHand();

    const PublishTarget target_;
    const std::vector<ScripInfo> scrips_;
    const BarPeriod period_;
    const PublisherOptions options_;
    const std::string statusTopic_;
    const std::vector<std::string> recordTopics_;
    const std::vector<std::string> lastTopics_;

    mutable platform::Lock mutex_;
    platform::Condition changed_;
    std::deque<QueuedCycle> cycles_ TICKORA_GUARDED_BY(mutex_);  // in their order
    std::vector<std::vector<PublishedRecord>> spare_ TICKORA_GUARDED_BY(mutex_);  // sent, for reuse
    std::size_t queuedRecords_ TICKORA_GUARDED_BY(mutex_) = 0;
    // Per scrip: how many records it has had, and its newest dropped one.
    std::vector<std::uint64_t> generations_ TICKORA_GUARDED_BY(mutex_);
    std::vector<PublishedRecord> latestDropped_ TICKORA_GUARDED_BY(mutex_);
    std::vector<char> lastOwed_ TICKORA_GUARDED_BY(mutex_);  // per scrip: a dropped record's `last` is due
    std::vector<std::uint32_t> owed_ TICKORA_GUARDED_BY(mutex_);  // the scrips whose `last` is due
    bool stopRequested_ TICKORA_GUARDED_BY(mutex_) = false;
    std::chrono::steady_clock::time_point stopDeadline_ TICKORA_GUARDED_BY(mutex_);
    // The records the publisher thread took and the broker has not
    // acknowledged, and the hand-over of the oldest.
    std::size_t inHandRecords_ TICKORA_GUARDED_BY(mutex_) = 0;
    BacklogTime inHandSince_ TICKORA_GUARDED_BY(mutex_){};
    ReportInterval behindReports_ TICKORA_GUARDED_BY(mutex_);

    // Publisher thread only.
    std::vector<PublishedRecord> current_;  // the cycle being sent
    BacklogTime currentHanded_{};
    std::size_t currentAt_ = 0;
    std::vector<std::uint32_t> cycleLasts_;  // indexes in current_, sent after its records
    std::size_t cycleLastAt_ = 0;
    std::vector<std::uint32_t> newestInCycle_;  // per scrip, findCycleLasts()'s own: index + 1
    std::vector<PublishedRecord> owedNow_;  // the dropped records whose `last` is being sent
    std::size_t owedAt_ = 0;
    std::vector<std::uint64_t> lastSent_;  // per scrip: the generation of its newest `last` sent
    bool lastsDue_ = false;  // a cycle was taken: its last values go next
    std::deque<Sent> unacknowledged_;
    std::size_t unacknowledgedRecords_ = 0;  // of unacknowledged_, the records
    bool acknowledgedSince_ = false;  // since noteInHand()
    std::uint64_t nextSeq_ = 1;
    bool announced_ = false;  // "Publishing to" was said
    bool lossSaid_ = false;  // the broker's loss was said, and not yet its return
    std::thread thread_;
};

}  // namespace tickora
