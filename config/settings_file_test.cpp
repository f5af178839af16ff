/*
 * Tests of reading an INI file, from the bytes on disk to the text, number or digest that comes
 * out. Each test writes a whole file into the fixture's temporary folder, and the helpers build a
 * new SettingsFile for every lookup. The reader takes the file in at construction, so the writing
 * has to come first.
 */
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

class SettingsFileReading : public ::testing::Test {
protected:
    // Every call uses the same file name. Tests that write in a loop need the new content to
    // replace the old, since the first of a repeated key would win.
    std::string write(const std::string& content) {
        const std::string path = folder.file("Tickora.ini");
        testing::writeFile(path, content);
        return path;
    }
    // The value of a key in a section of the file.
    static std::string value(const std::string& section, const std::string& key, const std::string& path) {
        return SettingsFile(path, section).readIniString(key);
    }
    static std::int32_t number(const std::string& section, const std::string& key, const std::string& path) {
        return SettingsFile(path, section).readIniInt(key);
    }
    testing::TempFolder folder;
};

TEST_F(SettingsFileReading, StringValues) {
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
    // Key stands only in Other and Later only in Tickora2, so their empty results under Tickora
    // show that a lookup stays in its section and that section names are compared whole, not by
    // their start.
    for (const auto& c : cases) {
        EXPECT_EQ(value(c.section, c.key, path), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(SettingsFileReading, QuotesAroundAValueAreDroppedAsWindowsDoes) {
    // C never closes its quote, D closes with the other kind and F has quotes only inside, so all
    // three keep them.
    const std::string path = write("[Tickora]\nA=\"out/\"\nB='db'\nC=\"half\nD=\"mixed'\nE=\"\"\nF=a \"b\" c\n");
    const std::pair<const char*, const char*> cases[] = {{"A", "out/"},     {"B", "db"}, {"C", "\"half"},
                                                         {"D", "\"mixed'"}, {"E", ""},   {"F", "a \"b\" c"}};
    for (const auto& [key, expected] : cases) EXPECT_EQ(value("Tickora", key, path), expected) << key;
}

TEST_F(SettingsFileReading, Utf16FilesWithAByteOrderMarkAreRead) {
    std::u16string wide;
    // Every character here lies below U+10000, so each one narrows to a single UTF-16 unit and no
    // surrogate pair is needed.
    for (char32_t c : std::u32string(U"[Tickora]\r\nCSVFolderPath=caf\u00e9/\r\nRefreshPeriod=250\r\n")) {
        wide.push_back(static_cast<char16_t>(c));
    }
    for (const bool littleEndian : {true, false}) {
        std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t c : wide) {
            const char low = static_cast<char>(c & 0xFF);
            const char high = static_cast<char>(c >> 8);
            // The braces make a string of two characters even when one byte is zero, as the high
            // byte of each ASCII letter is.
            bytes += littleEndian ? std::string{low, high} : std::string{high, low};
        }
        const std::string path = write(bytes);
        EXPECT_EQ(value("Tickora", "CSVFolderPath", path), "caf\xC3\xA9/");
        EXPECT_EQ(number("Tickora", "RefreshPeriod", path), 250);
    }
}

TEST_F(SettingsFileReading, LongValueIsCutTo511Characters) {
    const std::string path = write("[Tickora]\nLong=" + std::string(600, 'x') + "\n");
    EXPECT_EQ(value("Tickora", "Long", path), std::string(511, 'x'));
}

TEST_F(SettingsFileReading, IntegerValues) {
    const struct {
        const char* value;
        std::int32_t expected;
    } cases[] = {
        {"1000", 1000},
        {"  50  ", 50},
        {"-3", -3},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    // The digits of 0x10 end at the x, which leaves 0. Eleven nines pass the 32-bit range and stop
    // at its end.
    for (const auto& c : cases) {
        const std::string path = write(std::string("[Tickora]\nNumber=") + c.value + "\n");
        EXPECT_EQ(number("Tickora", "Number", path), c.expected) << c.value;
    }
    // The loop's last file is still there, so this is a missing key in an existing section.
    EXPECT_EQ(number("Tickora", "Missing", folder.file("Tickora.ini")), 0);
}

TEST_F(SettingsFileReading, MissingFileReadsAsAbsent) {
    EXPECT_EQ(value("Tickora", "Key", folder.file("none.ini")), "");
    EXPECT_EQ(number("Tickora", "Key", folder.file("none.ini")), 0);
}

TEST_F(SettingsFileReading, TheDigestTellsSettingsApartButNotTheFilesBeyondTheSection) {
    // The path is the same each time, so a different digest can only come from the content.
    const auto digestOf = [&](const std::string& content) { return SettingsFile(write(content)).digest(); };
    const std::string digest = digestOf("[Tickora]\nClient=AB\nPassword=secret\n");
    EXPECT_EQ(digest.size(), 16u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(digestOf("[Other]\nKey=1\n[Tickora]\nClient=AB\nPassword=secret\n"), digest);
    EXPECT_NE(digestOf("[Tickora]\nClient=AB\nPassword=secreT\n"), digest);
    EXPECT_NE(digestOf("[Tickora]\nClient=NT\nPassword=secret\n"), digest);
    EXPECT_EQ(digest.find("secret"), std::string::npos);
}

TEST_F(SettingsFileReading, WindowsStylePathNamesTheWorkingFolder) {
    write("[Tickora]\nKey=here\n");
    // The backslash path has to resolve against this folder, even where the platform's own
    // separator is a slash.
    testing::WorkingFolder inside(folder.path());
    EXPECT_EQ(value("Tickora", "Key", ".\\Tickora.ini"), "here");
}

}  // namespace
}  // namespace tickora
