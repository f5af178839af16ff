#include "rtd/callback_impl.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "platform/com_ptr.h"

namespace tickora {
namespace {

class UpdateSink : public ::testing::Test {
protected:
    platform::Event event = platform::Event::create(platform::Event::Reset::Automatic, false, kRtdUpdateEventName);
    platform::ComPtr<CallbackImpl> sink = createUpdateSink();
};

TEST_F(UpdateSink, QueryInterfaceAnswersItsThreeInterfaces) {
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IRTDUpdateEvent}) {
        void* object = nullptr;
        ASSERT_EQ(sink->QueryInterface(*iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<IRTDUpdateEvent*>(sink.get()));
        EXPECT_EQ(sink->Release(), 1u);  // the query added one reference
    }
    void* object = &object;
    EXPECT_EQ(sink->QueryInterface(IID_IRtdServer, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(UpdateSink, HeartbeatAndDisconnect) {
    LONG interval = 0;
    EXPECT_EQ(sink->put_HeartbeatInterval(5000), S_OK);
    EXPECT_EQ(sink->get_HeartbeatInterval(&interval), S_OK);
    EXPECT_EQ(interval, -1);
    EXPECT_EQ(sink->Disconnect(), S_OK);
}

TEST_F(UpdateSink, TypeInformationSlots) {
    UINT count = 0;
    EXPECT_EQ(sink->GetTypeInfoCount(nullptr), E_POINTER);
    EXPECT_EQ(sink->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(sink->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(sink->GetTypeInfo(0, 0, nullptr), E_POINTER);
    EXPECT_TRUE(FAILED(sink->GetTypeInfo(0, 0, &info)));
}

TEST_F(UpdateSink, NotificationsLeaveOnePendingSignal) {
    for (int i = 0; i < 10; ++i) sink->UpdateNotify();
    EXPECT_TRUE(event.waitFor(std::chrono::milliseconds(0)));
    EXPECT_FALSE(event.waitFor(std::chrono::milliseconds(0)));
}

TEST_F(UpdateSink, IsMadeWithTheOneReferenceItsOwnerHolds) { EXPECT_EQ(sink->references(), 1); }

TEST(UpdateSinkWithoutEvent, SaysWhyItCannotBeMade) {
    try {
        createUpdateSink();
        ADD_FAILURE() << "made without the event";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "RTD_UPDATE Open error - 2");
    }
}

}  // namespace
}  // namespace tickora
