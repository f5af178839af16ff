#include "quotes/topic_map.h"

#include "base/console.h"

namespace tickora {

TopicMap::TopicMap(std::int32_t scripCount) : scripCount_(scripCount) {}

void subscribeScrips(const Settings& settings, const ConnectTopic& connectTopic) {
    for (std::int32_t g = 0; g < settings.scripCount; ++g) {
        const ScripInfo& scrip = settings.scrips[g];
        writeConsoleLine(scrip.ticker);
        const std::string topicName = scrip.topicName;
        const std::pair<TopicField, const SharedText*> plan[] = {
            {TopicField::LTP, &scrip.ltpField},
            {TopicField::LTT, &scrip.lttField},
            {TopicField::VolumeToday, &scrip.volumeField},
            {TopicField::OI, &scrip.oiField},
            {TopicField::Bid, &scrip.bidField},
            {TopicField::Ask, &scrip.askField},
            {TopicField::BidQty, &scrip.bidQtyField},
            {TopicField::AskQty, &scrip.askQtyField},
        };
        for (const auto& [field, fieldText] : plan) connectTopic(topicIdFor(g, field), topicName, fieldText->str());
    }
}

}  // namespace tickora
