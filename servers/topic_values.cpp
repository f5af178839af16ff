#include "servers/topic_values.h"

#include <utility>

namespace tickora::servers {

HRESULT TopicValues::takeArray(LONG* topicCount, SAFEARRAY** array) {
    if (!topicCount || !array) return E_POINTER;
    std::vector<Pending> taken;
    bool topicsAlongFirst = false;
    {
        platform::LockGuard lock(mutex_);
        taken.swap(pending_);
        slotOf_.clear();
        topicsAlongFirst = topicsAlongFirst_;
    }
    const ULONG topics = static_cast<ULONG>(taken.size());
    SAFEARRAYBOUND rows[] = {{2, 0}, {topics, 0}};
    SAFEARRAYBOUND columns[] = {{topics, 0}, {2, 0}};
    platform::OwnedSafeArray result(SafeArrayCreate(VT_VARIANT, 2, topicsAlongFirst ? columns : rows));
    if (!result.get()) return E_OUTOFMEMORY;
    for (LONG topic = 0; topic < static_cast<LONG>(taken.size()); ++topic) {
        platform::OwnedVariant id;
        id.get().vt = VT_I4;
        id.get().lVal = taken[topic].topicId;
        LONG idIndex[] = {0, topic};
        LONG valueIndex[] = {1, topic};
        if (topicsAlongFirst) {
            std::swap(idIndex[0], idIndex[1]);
            std::swap(valueIndex[0], valueIndex[1]);
        }
        SafeArrayPutElement(result.get(), idIndex, &id);
        SafeArrayPutElement(result.get(), valueIndex, &taken[topic].value);
    }
    *topicCount = static_cast<LONG>(taken.size());
    *array = result.release();
    return S_OK;
}

}  // namespace tickora::servers
