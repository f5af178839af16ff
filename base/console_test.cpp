#include "base/console.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "tests/support/console_capture.h"

namespace tickora {
namespace {

TEST(RepeatedStatusLine, OverwritesOnlyItselfAndStartsOnALineOfItsOwn) {
    using Write = std::function<void()>;
    const Write status = [] { writeConsoleRepeatedStatus("Status 1"); };
    const Write active = [] { writeConsoleStatus("RTD Active"); };
    const Write line = [] { writeConsoleLine("RTD Server Started"); };
    const Write partial = [] { writeConsole("Topic "); };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"after a line end", {line, status}, "RTD Server Started\nStatus 1\r"},
        {"over the one it repeats", {status, status}, "Status 1\rStatus 1\r"},
        {"below another status line, which stays readable", {active, status}, "RTD Active\r\nStatus 1\r"},
        {"below a line not finished", {partial, status}, "Topic \nStatus 1\r"},
        {"and another status line may replace it", {status, active, status}, "Status 1\rRTD Active\r\nStatus 1\r"},
    };
    for (const Case& c : cases) {
        testing::ConsoleCapture console;
        writeConsoleLine("");  // a fresh line
        console.clear();
        for (const Write& write : c.writes) write();
        EXPECT_EQ(console.text(), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace tickora
