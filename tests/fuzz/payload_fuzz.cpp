// What a broker may send Tickora.Remote: any topic and any payload, read as
// the desk feed's topics and payloads, and what is accepted served from the
// table. The input is the topic, a NUL, then the payload.

#include <cstring>
#include <string_view>

#include "desk/desk_topics.h"
#include "desk/last_payload.h"
#include "desk/record_payload.h"
#include "servers/remote_table.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void readRecord(std::string_view payload) {
    const auto record = tickora::readRecordPayload(payload);
    if (!record) return;
    check(payload.size() <= tickora::kRecordPayloadLimit);
    // What was accepted is written back to a payload that reads the same.
    std::string again;
    tickora::writeRecordPayload(again, record->seq, record->period, record->bar);
    const auto reread = tickora::readRecordPayload(again);
    check(reread.has_value());
    std::string third;
    tickora::writeRecordPayload(third, reread->seq, reread->period, reread->bar);
    check(third == again);
}

void readLast(std::string_view payload) {
    auto values = tickora::readLastPayload(payload);
    if (!values) return;
    check(payload.size() <= tickora::kLastPayloadLimit);
    check(values->fields.size() <= tickora::kLastFieldLimit);
    check(values->scrip.size() <= tickora::kLastTextLimit);
    tickora::servers::RemoteTable table;
    tickora::servers::RemoteTable::Fields fields;
    LONG topicId = 0;
    for (const auto& [name, value] : values->fields) {
        check(name.size() <= tickora::kLastTextLimit && value.size() <= tickora::kLastTextLimit);
        table.connect(topicId++, values->scrip, name);
        fields.emplace(name, value);
    }
    // Field names are taken once each.
    check(fields.size() == values->fields.size());
    if (table.store(values->scrip, std::move(fields)) != tickora::servers::RemoteTable::Stored::Changed) return;
    check(table.valuesOf(values->scrip).size() == values->fields.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view topic = input.substr(0, split);
    const std::string_view payload = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    if (const auto desk = tickora::readDeskTopic(topic, "tickora")) {
        check(desk->kind == tickora::DeskTopic::Kind::Status || !desk->ticker.empty());
        // A ticker's level is made again as the publisher makes it.
        if (desk->kind == tickora::DeskTopic::Kind::Last) {
            check(tickora::readDeskTopic(tickora::lastTopic("tickora", desk->ticker), "tickora")->ticker ==
                  desk->ticker);
        }
    }
    readRecord(payload);
    readLast(payload);
    return 0;
}
