#include "servers/broker_standin.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/com_ptr.h"
#include "tests/support/temp_folder.h"

namespace tickora::servers {
namespace {

class BrokerStandInTest : public ::testing::Test {
protected:
    void import(const std::string& lines) {
        testing::writeFile(folder.file("quotes.csv"), lines);
        const platform::OwnedBstr format("rtd.format");
        const platform::OwnedBstr quotes(folder.file("quotes.csv"));
        VARIANTARG arguments[3];
        for (auto& argument : arguments) VariantInit(&argument);
        arguments[0].vt = VT_BSTR;
        arguments[0].bstrVal = format.get();
        arguments[1].vt = VT_BSTR;
        arguments[1].bstrVal = quotes.get();
        arguments[2].vt = VT_I4;
        arguments[2].lVal = 0;
        DISPPARAMS parameters{arguments, nullptr, 3, 0};
        ASSERT_EQ(
            app->Invoke(BrokerStandIn::Import, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr),
            S_OK);
    }
    void save() {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        ASSERT_EQ(
            app->Invoke(BrokerStandIn::SaveDatabase, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            S_OK);
    }
    std::string database() const { return testing::readFile(folder.file("broker-db/A.csv")); }

    testing::TempFolder folder;
    testing::WorkingFolder inside{folder.path()};
    platform::ComPtr<IDispatch> app = [] {
        platform::ComPtr<IDispatch> made;
        BrokerStandIn::create(IID_IDispatch, made.putVoid());
        return made;
    }();
};

TEST_F(BrokerStandInTest, ABarOfAnEarlierTimeReplacesItWhereverItStands) {
    import("A,20240307,1015,1,1,1,1,0,0\nA,20240307,1016,2,2,2,2,0,0\n");
    import("A,20240307,1016,3,3,3,3,0,0\n");  // the last bar again
    EXPECT_EQ(database(), "A,20240307,1015,1,1,1,1,0,0\nA,20240307,1016,3,3,3,3,0,0\n");
    import("A,20240307,1015,4,4,4,4,0,0\nA,20240307,1017,5,5,5,5,0,0\n");  // an earlier one, then a new one
    EXPECT_EQ(database(), "A,20240307,1015,4,4,4,4,0,0\nA,20240307,1016,3,3,3,3,0,0\nA,20240307,1017,5,5,5,5,0,0\n");
    import("A,20240307,1017,6,6,6,6,0,0\n");
    EXPECT_EQ(database(), "A,20240307,1015,4,4,4,4,0,0\nA,20240307,1016,3,3,3,3,0,0\nA,20240307,1017,6,6,6,6,0,0\n");
}

TEST_F(BrokerStandInTest, ANewObjectTakesTheDatabaseUpWhereItWas) {
    import("A,20240307,1015,1,1,1,1,0,0\nA,20240307,1016,2,2,2,2,0,0\n");
    app.reset();
    BrokerStandIn::create(IID_IDispatch, app.putVoid());
    import("A,20240307,1016,3,3,3,3,0,0\nA,20240307,1017,4,4,4,4,0,0\n");
    EXPECT_EQ(database(), "A,20240307,1015,1,1,1,1,0,0\nA,20240307,1016,3,3,3,3,0,0\nA,20240307,1017,4,4,4,4,0,0\n");
}

TEST_F(BrokerStandInTest, InMemoryTheBarsImportedAfterTheLastSaveAreLostWithTheApplication) {
    setenv("TICKORA_BROKER_IN_MEMORY", "1", 1);
    import("A,20240307,1015,1,1,1,1,0,0\n");
    save();
    import("A,20240307,1016,2,2,2,2,0,0\n");
    EXPECT_EQ(database(), "A,20240307,1015,1,1,1,1,0,0\n");
    app.reset();  // died unsaved; made again, it opens the saved database
    BrokerStandIn::create(IID_IDispatch, app.putVoid());
    import("A,20240307,1017,3,3,3,3,0,0\n");
    save();
    unsetenv("TICKORA_BROKER_IN_MEMORY");
    EXPECT_EQ(database(), "A,20240307,1015,1,1,1,1,0,0\nA,20240307,1017,3,3,3,3,0,0\n");
}

TEST_F(BrokerStandInTest, ASymbolIsAFileInsideTheDatabaseFolder) {
    import("../x,20240307,1015,1,1,1,1,0,0\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("x.csv")));
    EXPECT_EQ(testing::readFile(folder.file("broker-db/.._x.csv")), "../x,20240307,1015,1,1,1,1,0,0\n");
}

}  // namespace
}  // namespace tickora::servers
