#include "servers/topic_values.h"

namespace tickora::servers {

HRESULT TopicValues::takeArray(LONG* topicCount, SAFEARRAY** array) {
    if (!topicCount || !array) return E_POINTER;
    std::vector<Pending> taken;
    {
        platform::LockGuard lock(mutex_);
        taken.swap(pending_);
        slotOf_.clear();
    }
    SAFEARRAYBOUND bounds[] = {{2, 0}, {static_cast<ULONG>(taken.size()), 0}};
    platform::OwnedSafeArray result(SafeArrayCreate(VT_VARIANT, 2, bounds));
    if (!result.get()) return E_OUTOFMEMORY;
    for (LONG column = 0; column < static_cast<LONG>(taken.size()); ++column) {
        platform::OwnedVariant id;
        id.get().vt = VT_I4;
        id.get().lVal = taken[column].topicId;
        LONG idIndex[] = {0, column};
        LONG valueIndex[] = {1, column};
        SafeArrayPutElement(result.get(), idIndex, &id);
        SafeArrayPutElement(result.get(), valueIndex, &taken[column].value);
    }
    *topicCount = static_cast<LONG>(taken.size());
    *array = result.release();
    return S_OK;
}

}  // namespace tickora::servers
