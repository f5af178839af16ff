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

TEST(StatusLine, WhatReplacesItBlanksWhatIsLeftOfItWithSpaces) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a shorter line", {"Waiting for it\r", "Done\n"}, "Waiting for it\rDone          \n"},
        {"a shorter status line", {"Waiting for it\r", "Done\r"}, "Waiting for it\rDone          \r"},
        {"a longer line", {"Wait\r", "Done at last\n"}, "Wait\rDone at last\n"},
        {"a line written in parts", {"Waiting for it\r", "Do", "ne\n"}, "Waiting for it\rDone          \n"},
        {"a line of tabs and text", {"Waiting for it\r", "\tAb\n"}, "Waiting for it\r\tAb    \n"},
        {"only what still shows", {"Waiting for it\r", "Short\r", "Ab\n"}, "Waiting for it\rShort         \rAb   \n"},
        {"nothing after a line end", {"Waiting for it\n", "Done\n"}, "Waiting for it\nDone\n"},
        {"nothing on the next line", {"Waiting for it\r", "\n", "Done\n"}, "Waiting for it\r\nDone\n"},
        {"several lines in one write", {"Waiting for it\r", "Do\nne\n"}, "Waiting for it\rDo            \nne\n"},
    };
    for (const Case& c : cases) {
        testing::ConsoleCapture console;
        writeConsoleLine("");  // a fresh line
        console.clear();
        for (const std::string& write : c.writes) writeConsole(write);
        EXPECT_EQ(console.text(), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace tickora
