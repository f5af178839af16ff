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

    OwnedExcepInfo exception;
    EXCEPINFO* info = exception.put();
    info->bstrSource = OwnedBstr("source").release();
    info->bstrDescription = OwnedBstr("description").release();
    info->bstrHelpFile = OwnedBstr("help").release();
    info->scode = E_FAIL;
    EXPECT_EQ(narrowOf(exception.get().bstrDescription), "description");
    info = exception.put();
    EXPECT_EQ(info->bstrSource, nullptr);
    EXPECT_EQ(info->bstrDescription, nullptr);
    EXPECT_EQ(info->bstrHelpFile, nullptr);
    EXPECT_EQ(info->scode, S_OK);
    info->bstrDescription = OwnedBstr("freed with the owner").release();
}

}  // namespace
}  // namespace tickora::platform
