#include "desk/publisher.h"

#include <algorithm>

#include "base/console.h"
#include "base/error_log.h"
#include "base/failure.h"
#include "base/text.h"
#include "desk/desk_topics.h"
#include "desk/last_payload.h"
#include "desk/mqtt_client.h"
#include "desk/record_payload.h"

namespace tickora {

namespace {

constexpr int kQos = 1;
constexpr std::size_t kSpareCycles = 4;

template <typename TopicOf>
std::vector<std::string> topicsOf(const std::vector<ScripInfo>& scrips, TopicOf topicOf) {
    std::vector<std::string> topics;
    topics.reserve(scrips.size());
    for (const ScripInfo& scrip : scrips) topics.push_back(topicOf(scrip.ticker));
    return topics;
}

}  // namespace

Publisher::Publisher(PublishTarget target, const std::vector<ScripInfo>& scrips, BarPeriod period,
                     PublisherOptions options)
    : target_(std::move(target)),
      scrips_(scrips),
      period_(period),
      options_(options),
      statusTopic_(statusTopic(target_.url.prefix)),
      recordTopics_(
          topicsOf(scrips, [&](const std::string& ticker) { return recordTopic(target_.url.prefix, ticker); })),
      lastTopics_(topicsOf(scrips, [&](const std::string& ticker) { return lastTopic(target_.url.prefix, ticker); })),
      generations_(scrips.size(), 0),
      latestDropped_(scrips.size()),
      lastOwed_(scrips.size(), 0),
      newestInCycle_(scrips.size(), 0),
      lastSent_(scrips.size(), 0) {
    thread_ = std::thread([this] { run(); });
}

Publisher::~Publisher() { stop(); }

std::size_t Publisher::publish(std::vector<PublishedRecord>& records) {
    const BacklogTime now = backlogNow();
    std::size_t dropped = 0;
    std::optional<std::string> behind;
    {
        platform::LockGuard lock(mutex_);
        for (PublishedRecord& published : records) published.generation = ++generations_[published.scrip];
        const std::size_t room = options_.queueLimit - std::min(options_.queueLimit, queuedRecords_);
        if (records.size() > room) {
            dropped = records.size() - room;
            // A dropped record's values still go out as its scrip's `last`:
            // the newest values are never lost.
            for (std::size_t i = room; i < records.size(); ++i) {
                const std::uint32_t scrip = records[i].scrip;
                latestDropped_[scrip] = records[i];
                if (!lastOwed_[scrip]) {
                    lastOwed_[scrip] = 1;
                    owed_.push_back(scrip);
                }
            }
            records.resize(room);
        }
        if (!records.empty()) {
            queuedRecords_ += records.size();
            cycles_.push_back({std::move(records), now});
            // The feeder gets a vector back that has room already.
            records = {};
            if (!spare_.empty()) {
                records = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        behind = behindLine(now);
    }
    records.clear();
    changed_.notifyAll();
    if (behind) logError(*behind);
    return dropped;
}

void Publisher::stop() {
    {
        platform::LockGuard lock(mutex_);
        if (!stopRequested_) stopDeadline_ = std::chrono::steady_clock::now() + options_.stopBound;
        stopRequested_ = true;
    }
    changed_.notifyAll();
    if (!thread_.joinable()) return;
    thread_.join();
    // The thread has ended: what it held is this thread's to count.
    std::size_t unsent = (current_.size() - currentAt_) + unacknowledgedRecords_;
    {
        platform::LockGuard lock(mutex_);
        unsent += queuedRecords_;
    }
    if (unsent > 0) logError(Text("Publish - ") << unsent << " records not sent at the stop");
}

Backlog Publisher::backlog() const {
    platform::LockGuard lock(mutex_);
    return backlogAt(backlogNow());
}

Backlog Publisher::backlogAt(BacklogTime now) const {
    Backlog backlog;
    backlog.waiting = queuedRecords_ + inHandRecords_;
    if (inHandRecords_ > 0) {
        backlog.age = ageOf(inHandSince_, now);
    } else if (!cycles_.empty()) {
        backlog.age = ageOf(cycles_.front().handed, now);
    }
    return backlog;
}

std::optional<std::string> Publisher::behindLine(BacklogTime now) {
    const Backlog backlog = backlogAt(now);
    if (!backlog.behind() || !behindReports_.take(now)) return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(backlog.age).count();
    return (Text("Publish behind - ") << backlog.waiting << " records waiting, " << seconds << " s").str();
}

void Publisher::sayIfBehind() {
    std::optional<std::string> behind;
    {
        platform::LockGuard lock(mutex_);
        behind = behindLine(backlogNow());
    }
    if (behind) logError(*behind);
}

void Publisher::setInHand() {
    inHandRecords_ = (current_.size() - currentAt_) + unacknowledgedRecords_;
    if (unacknowledgedRecords_ > 0) {
        // Sent in the order handed over: the first record unacknowledged
        // is the oldest.
        const auto oldest =
            std::find_if(unacknowledged_.begin(), unacknowledged_.end(), [](const Sent& sent) { return !sent.last; });
        if (oldest != unacknowledged_.end()) inHandSince_ = oldest->handed;
    } else if (currentAt_ < current_.size()) {
        inHandSince_ = currentHanded_;
    }
}

void Publisher::noteInHand() {
    if (!std::exchange(acknowledgedSince_, false)) return;
    platform::LockGuard lock(mutex_);
    setInHand();
}

bool Publisher::stopRequested() {
    platform::LockGuard lock(mutex_);
    return stopRequested_;
}

bool Publisher::stopDue() {
    platform::LockGuard lock(mutex_);
    return stopRequested_ && std::chrono::steady_clock::now() >= stopDeadline_;
}

void Publisher::run() {
    try {
        std::chrono::milliseconds retry = options_.firstRetry;
        // The first attempt is made even when the stop came at once: what
        // was queued goes out if the broker answers within the stop's bound.
        for (;;) {
            std::string reason;
            const Outcome outcome = serveConnection(reason);
            if (outcome == Outcome::Stopped || stopRequested()) break;
            if (!lossSaid_) {
                logError((outcome == Outcome::Lost ? "Publish broker lost - " : "Publish broker unreachable - ") +
                         reason);
                lossSaid_ = true;
            }
            // A connection that was made and lost is tried again soon; one
            // that cannot be made, less and less often.
            if (outcome == Outcome::Lost) retry = options_.firstRetry;
            waitOrStop(retry);
            sayIfBehind();
            if (outcome == Outcome::NotMade) retry = std::min(retry * 2, options_.lastRetry);
        }
    } catch (const std::exception& error) {
        logError(std::string("Publishing stopped - ") + error.what());
    }
}

void Publisher::waitOrStop(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    platform::LockGuard lock(mutex_);
    while (!stopRequested_) {
        if (!changed_.waitUntil(mutex_, deadline)) return;
    }
}

Publisher::Outcome Publisher::serveConnection(std::string& reason) {
    ConnectionState state;
    MqttClient::Events events;
    events.connected = [&](int code) {
        if (code == 0) {
            state.accepted = true;
        } else {
            state.refusal = code;
        }
    };
    events.published = [&](int mid) { acknowledged(state, mid); };
    MqttClient client(target_.clientId, true, std::move(events));
    try {
        if (!target_.user.empty()) client.setLogin(target_.user, target_.password);
        client.setWill(statusTopic_, kStatusOffline, kQos, true);
        if (target_.url.tls) client.useTls();
    } catch (const Failure& failure) {
        reason = failure.text();
        return Outcome::NotMade;
    }
    if (const int result = client.connect(target_.url.host, target_.url.port, options_.keepAliveSeconds)) {
        reason = client.reason(result);
        return Outcome::NotMade;
    }
    const auto deadline = std::chrono::steady_clock::now() + options_.connectTimeout;
    while (!state.accepted) {
        if (state.refusal >= 0) {
            reason = mqttRefusalText(state.refusal);
            return Outcome::NotMade;
        }
        if (stopDue()) return Outcome::Stopped;
        if (std::chrono::steady_clock::now() > deadline) {
            reason = "no answer within " + std::to_string(options_.connectTimeout.count()) + " ms";
            return Outcome::NotMade;
        }
        if (const int result = client.loop(std::chrono::milliseconds(50))) {
            reason = state.refusal >= 0 ? mqttRefusalText(state.refusal) : client.reason(result);
            return Outcome::NotMade;
        }
    }
    connected();
    for (Sent& sent : unacknowledged_) sent.mid = 0;  // the last connection's
    int result = client.publish(statusTopic_, kStatusOnline, kQos, true, &state.statusMid);
    // What the broker had not acknowledged when the last connection
    // dropped goes first, with its numbers, in its order.
    for (Sent& sent : unacknowledged_) {
        if (result != 0) break;
        result = client.publish(topicOf(sent), sent.payload, kQos, sent.last, &sent.mid);
    }
    while (result == 0) {
        if (stopRequested()) {
            finish(client, state);
            return Outcome::Stopped;
        }
        result = sendQueued(client);
        if (result == 0) result = client.loop(nextWait());
        noteInHand();
        sayIfBehind();
    }
    reason = client.reason(result);
    return Outcome::Lost;
}

void Publisher::connected() {
    if (lossSaid_) {
        logError("Publish broker back - " + target_.url.text());
        lossSaid_ = false;
    } else if (!announced_) {
        writeConsoleLine("Publishing to " + target_.url.text());
    }
    announced_ = true;
}

std::chrono::milliseconds Publisher::nextWait() {
    if (workWaiting() && unacknowledged_.size() < options_.inFlightLimit) return std::chrono::milliseconds(0);
    // Acknowledgements come soon; the loop returns as they arrive.
    if (!unacknowledged_.empty()) return std::chrono::milliseconds(20);
    // Idle: the connection is kept alive, and a new cycle wakes the thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    platform::LockGuard lock(mutex_);
    while (cycles_.empty() && owed_.empty() && !stopRequested_) {
        if (!changed_.waitUntil(mutex_, deadline)) break;
    }
    return std::chrono::milliseconds(0);
}

bool Publisher::workWaiting() {
    if (currentAt_ < current_.size() || cycleLastAt_ < cycleLasts_.size() || owedAt_ < owedNow_.size()) return true;
    platform::LockGuard lock(mutex_);
    return !cycles_.empty() || !owed_.empty();
}

bool Publisher::takeWork() {
    platform::LockGuard lock(mutex_);
    // A few emptied cycles go back to the feeder; more would only keep
    // the memory of a burst.
    if (!current_.empty() && spare_.size() < kSpareCycles) {
        current_.clear();
        spare_.push_back(std::move(current_));
    }
    current_ = {};
    currentAt_ = 0;
    cycleLasts_.clear();
    cycleLastAt_ = 0;
    owedNow_.clear();
    owedAt_ = 0;
    // After a cycle's records, the last values of those that were dropped.
    if (!owed_.empty() && (lastsDue_ || cycles_.empty())) {
        lastsDue_ = false;
        for (const std::uint32_t scrip : owed_) {
            lastOwed_[scrip] = 0;
            owedNow_.push_back(latestDropped_[scrip]);
        }
        owed_.clear();
        return true;
    }
    if (cycles_.empty()) return false;
    current_ = std::move(cycles_.front().records);
    currentHanded_ = cycles_.front().handed;
    cycles_.pop_front();
    queuedRecords_ -= current_.size();
    setInHand();
    lastsDue_ = true;
    findCycleLasts();
    return true;
}

void Publisher::findCycleLasts() {
    for (std::size_t i = 0; i < current_.size(); ++i)
        newestInCycle_[current_[i].scrip] = static_cast<std::uint32_t>(i + 1);
    for (std::size_t i = 0; i < current_.size(); ++i) {
        std::uint32_t& newest = newestInCycle_[current_[i].scrip];
        if (newest != i + 1) continue;
        cycleLasts_.push_back(static_cast<std::uint32_t>(i));
        newest = 0;
    }
}

int Publisher::sendQueued(MqttClient& client) {
    while (unacknowledged_.size() < options_.inFlightLimit) {
        // The cycle's records, then its scrips' newest values, then those
        // of records that were dropped.
        const PublishedRecord* lastOf = nullptr;
        if (currentAt_ == current_.size()) {
            if (cycleLastAt_ < cycleLasts_.size()) {
                lastOf = &current_[cycleLasts_[cycleLastAt_++]];
            } else if (owedAt_ < owedNow_.size()) {
                lastOf = &owedNow_[owedAt_++];
            } else if (takeWork()) {
                continue;
            } else {
                return 0;
            }
        }
        // A `last` older than one sent already would set the retained
        // values back: it is left out.
        if (lastOf && lastOf->generation <= lastSent_[lastOf->scrip]) continue;
        // Numbered and kept before it goes out: what a lost connection did
        // not take goes out on the next.
        Sent& sent = unacknowledged_.emplace_back();
        if (lastOf) {
            sent.last = true;
            sent.scrip = lastOf->scrip;
            lastSent_[sent.scrip] = lastOf->generation;
            writeLastPayload(sent.payload, nextSeq_++, scrips_[sent.scrip], lastOf->record, period_);
        } else {
            const PublishedRecord& published = current_[currentAt_++];
            sent.scrip = published.scrip;
            sent.handed = currentHanded_;
            ++unacknowledgedRecords_;
            writeRecordPayload(sent.payload, nextSeq_++, period_, published.record);
        }
        if (const int result = client.publish(topicOf(sent), sent.payload, kQos, sent.last, &sent.mid)) return result;
    }
    return 0;
}

void Publisher::acknowledged(ConnectionState& state, int mid) {
    if (mid == 0) return;
    if (mid == state.statusMid) {
        state.statusAcknowledged = true;
        return;
    }
    // The broker acknowledges in order, so the oldest is nearly always the one.
    const auto found =
        std::find_if(unacknowledged_.begin(), unacknowledged_.end(), [&](const Sent& sent) { return sent.mid == mid; });
    if (found == unacknowledged_.end()) return;
    if (!found->last) {
        --unacknowledgedRecords_;
        acknowledgedSince_ = true;
    }
    unacknowledged_.erase(found);
}

void Publisher::finish(MqttClient& client, ConnectionState& state) {
    const auto inTime = [&] { return !stopDue(); };
    while (inTime()) {
        if (sendQueued(client) != 0) return;
        if (!workWaiting() && unacknowledged_.empty()) break;
        if (client.loop(std::chrono::milliseconds(20)) != 0) return;
        noteInHand();
    }
    if (client.publish(statusTopic_, kStatusOffline, kQos, true, &state.statusMid) != 0) return;
    while (!state.statusAcknowledged && inTime()) {
        if (client.loop(std::chrono::milliseconds(20)) != 0) return;
    }
    client.disconnect();
}

const std::string& Publisher::topicOf(const Sent& sent) const {
    return sent.last ? lastTopics_[sent.scrip] : recordTopics_[sent.scrip];
}

}  // namespace tickora
