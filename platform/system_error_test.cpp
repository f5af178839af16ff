#include "platform/system_error.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace tickora::platform {
namespace {

TEST(SystemErrorText, TheSystemsOwnWordsWithoutTheirFullStop) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(systemErrorText(ECONNREFUSED), "Connection refused");
    const std::string unknown = systemErrorText(987654);
    EXPECT_NE(unknown.find("987654"), std::string::npos) << unknown;
}

TEST(LastSocketError, IsTheCodeTheFailedCallLeft) {
    errno = ECONNREFUSED;
    EXPECT_EQ(lastSocketError(), static_cast<unsigned long>(ECONNREFUSED));
}

}  // namespace
}  // namespace tickora::platform
