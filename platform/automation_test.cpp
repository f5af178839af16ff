#include "platform/automation.h"

#include <gtest/gtest.h>

namespace tickora::platform {
namespace {

// A call that fills an out-parameter in expects an empty slot; what the
// owner held before is freed, not overwritten (AddressSanitizer would
// report the lost text).
TEST(Owners, PutFreesWhatIsHeldAndHandsOutAnEmptySlot) {
    OwnedVariant variant = OwnedVariant::ofText("held");
    VARIANT* slot = variant.put();
    EXPECT_EQ(slot->vt, VT_EMPTY);
    slot->vt = VT_BSTR;
    slot->bstrVal = OwnedBstr("filled in").release();
    EXPECT_EQ(narrowOf(variant.get().bstrVal), "filled in");
}

}  // namespace
}  // namespace tickora::platform
