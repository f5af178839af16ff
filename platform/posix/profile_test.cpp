#include "platform/profile.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace tickora::platform {
namespace {

class ProfileReading : public ::testing::Test {
protected:
    std::string write(const std::string& content) {
        const std::string path = folder.file("Tickora.ini");
        testing::writeFile(path, content);
        return path;
    }
    testing::TempFolder folder;
};

TEST_F(ProfileReading, StringValues) {
    const std::string path = write(
        "\xEF\xBB\xBF; comment\n"
        "[Other]\nKey=other\n"
        "[ tickora ]\r\n"
        "  Plain = value with blanks  \r\n"
        "Empty=\n"
        "NoEquals\n"
        "Twice=first\nTwice=second\n"
        "Equals=a=b\n"
        "[Tickora2]\nLater=no\n");
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Tickora", "Plain", "value with blanks"},
        {"TICKORA", "plain", "value with blanks"},
        {"Tickora", "Empty", ""},
        {"Tickora", "Missing", ""},
        {"Tickora", "Key", ""},
        {"Other", "key", "other"},
        {"Tickora", "Twice", "first"},
        {"Tickora", "Equals", "a=b"},
        {"Tickora", "Later", ""},
        {"Nowhere", "Plain", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readProfileString(c.section, c.key, path), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(ProfileReading, QuotesAroundAValueAreDroppedAsWindowsDoes) {
    const std::string path = write("[Tickora]\nA=\"out/\"\nB='db'\nC=\"half\nD=\"mixed'\nE=\"\"\nF=a \"b\" c\n");
    const std::pair<const char*, const char*> cases[] = {
        {"A", "out/"}, {"B", "db"}, {"C", "\"half"}, {"D", "\"mixed'"}, {"E", ""}, {"F", "a \"b\" c"}};
    for (const auto& [key, expected] : cases) EXPECT_EQ(readProfileString("Tickora", key, path), expected) << key;
}

TEST_F(ProfileReading, Utf16FilesWithAByteOrderMarkAreRead) {
    std::u16string wide;
    for (char32_t c : std::u32string(U"[Tickora]\r\nCSVFolderPath=caf\u00e9/\r\nRefreshPeriod=250\r\n")) {
        wide.push_back(static_cast<char16_t>(c));
    }
    for (const bool littleEndian : {true, false}) {
        std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t c : wide) {
            const char low = static_cast<char>(c & 0xFF);
            const char high = static_cast<char>(c >> 8);
            bytes += littleEndian ? std::string{low, high} : std::string{high, low};
        }
        const std::string path = write(bytes);
        EXPECT_EQ(readProfileString("Tickora", "CSVFolderPath", path), "caf\xC3\xA9/");
        EXPECT_EQ(readProfileInt("Tickora", "RefreshPeriod", path), 250);
    }
}

TEST_F(ProfileReading, LongValueIsCutTo511Characters) {
    const std::string path = write("[Tickora]\nLong=" + std::string(600, 'x') + "\n");
    EXPECT_EQ(readProfileString("Tickora", "Long", path), std::string(511, 'x'));
}

TEST_F(ProfileReading, IntegerValues) {
    const struct {
        const char* value;
        std::int32_t expected;
    } cases[] = {
        {"1000", 1000}, {"  50  ", 50}, {"-3", -3}, {"+7", 7}, {"12abc", 12}, {"abc", 0},
        {"", 0},        {"0x10", 0},    {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        const std::string path = write(std::string("[Tickora]\nNumber=") + c.value + "\n");
        EXPECT_EQ(readProfileInt("Tickora", "Number", path), c.expected) << c.value;
    }
    EXPECT_EQ(readProfileInt("Tickora", "Missing", folder.file("Tickora.ini")), 0);
}

TEST_F(ProfileReading, MissingFileReadsAsAbsent) {
    EXPECT_EQ(readProfileString("Tickora", "Key", folder.file("none.ini")), "");
    EXPECT_EQ(readProfileInt("Tickora", "Key", folder.file("none.ini")), 0);
}

TEST_F(ProfileReading, WindowsStylePathNamesTheWorkingFolder) {
    write("[Tickora]\nKey=here\n");
    testing::WorkingFolder inside(folder.path());
    EXPECT_EQ(readProfileString("Tickora", "Key", ".\\Tickora.ini"), "here");
}

}  // namespace
}  // namespace tickora::platform
