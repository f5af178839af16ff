#pragma once
// Tickora.Remote's subscription to the desk feed: one connection to the
// broker of RemoteBroker, subscribed to the publisher's "<prefix>/+/last",
// "<prefix>/+/record" and "<prefix>/status", each payload read with the
// desk's reader, each record as its scrip's values (remote_records.h).
// Used by one thread at a time.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "servers/remote_settings.h"
#include "servers/remote_table.h"

namespace tickora::servers {

class RemoteLink {
public:
    // What one turn of the connection brought, in the order it came.
    struct Received {
        struct Scrip {
            std::string topic;  // the message's (a `last` or a record)
            std::string ticker;  // the topic's level, decoded
            std::string scrip;
            RemoteTable::Fields fields;
        };
        struct Drop {
            std::string topic;
            std::string reason;
        };
        std::vector<Scrip> scrips;
        std::vector<Drop> drops;
        std::optional<bool> publisherOnline;  // the last status that came
    };

    explicit RemoteLink(const RemoteSettings& settings);
    ~RemoteLink();
    RemoteLink(const RemoteLink&) = delete;
    RemoteLink& operator=(const RemoteLink&) = delete;

    // Connects and subscribes, waiting at most `timeout` for the broker's
    // answers; the reason when it did not work.
    std::optional<std::string> open(std::chrono::milliseconds timeout);
    // Drives the connection for at most `timeout`; the reason when the
    // broker was lost.
    std::optional<std::string> poll(std::chrono::milliseconds timeout, Received& received);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tickora::servers
