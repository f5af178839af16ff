#include "charting/broker_app.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "tests/support/console_capture.h"
#include "tests/support/recording_broker.h"
#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

using testing::RecordingBroker;
using Calls = std::vector<std::string>;

class BrokerAppTest : public ::testing::Test {
protected:
    platform::ComPtr<RecordingBroker> broker = RecordingBroker::make();
    testing::RegisteredBroker registered{broker};
    testing::ConsoleCapture console;
    const LONG referencesBefore = broker->references();  // the test's and the registration's
};

TEST_F(BrokerAppTest, WithoutADatabasePath) {
    {
        BrokerApp app("rtd.format", "", "C:\\q\\abquotes.csv");
        EXPECT_EQ(broker->calls(), Calls{"Visible put [I4 1] named -3"});
        app.importQuotes();
        app.invokeMember(app.dispidRefreshAll(), DISPATCH_METHOD);
        EXPECT_EQ(broker->references(), referencesBefore + 1);
    }
    EXPECT_EQ(broker->calls(),
              (Calls{"Visible put [I4 1] named -3", "Import method [I4 0, BSTR C:\\q\\abquotes.csv, BSTR rtd.format]",
                     "RefreshAll method", "SaveDatabase method"}));
    EXPECT_EQ(broker->references(), referencesBefore);
}

TEST_F(BrokerAppTest, WithADatabasePath) {
    BrokerApp app("rtd.format", "C:\\db", "q.csv");
    EXPECT_EQ(broker->calls(),
              (Calls{"Visible put [I4 1] named -3", "SaveDatabase method", "LoadDatabase method [BSTR C:\\db]"}));
}

TEST_F(BrokerAppTest, AFailedCallNamesTheMembersDispid) {
    broker->failMember("Import");
    BrokerApp app("rtd.format", "", "q.csv");
    try {
        app.importQuotes();
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "Dispatch Failed - 104");
    }
}

TEST_F(BrokerAppTest, ASaveFailureAtTheEndIsLoggedAndTheAppReleased) {
    testing::TempFolder folder;
    testing::WorkingFolder inside(folder.path());
    broker->failMember("SaveDatabase");
    { BrokerApp app("rtd.format", "", "q.csv"); }
    EXPECT_EQ(console.text(), "Dispatch Failed - 102\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Dispatch Failed - 102\n"), std::string::npos);
    EXPECT_EQ(broker->references(), referencesBefore);
}

TEST(BrokerAppUnavailable, CannotConnectAndSaysHowToDoWithout) {
    try {
        BrokerApp app("rtd.format", "", "q.csv");
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(),
                  "Cant Connect to Amibroker - for a trial without the charting application set Client=Files");
    }
}

}  // namespace
}  // namespace tickora
