#include "platform/com_apartment.h"

#include <gtest/gtest.h>

#include "platform/posix/class_registry.h"

namespace tickora::platform {
namespace {

TEST(ComApartment, EachEntryIsLeftOnceAndARefusedOneNotAtAll) {
    const int before = comInitializeDepth();
    {
        const ComApartment multithreaded(ComApartment::Kind::MultiThreaded);
        {
            const ComApartment again(ComApartment::Kind::MultiThreaded);
            EXPECT_EQ(comInitializeDepth(), before + 2);
        }
        {
            // Refused: the thread is in the multithreaded apartment already.
            const ComApartment singleThreaded(ComApartment::Kind::SingleThreaded);
        }
        EXPECT_EQ(comInitializeDepth(), before + 1);
    }
    EXPECT_EQ(comInitializeDepth(), before);
}

}  // namespace
}  // namespace tickora::platform
