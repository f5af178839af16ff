#include "config/known_settings.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>

#include "base/text.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "tests/support/console_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

std::vector<std::string> warningsFor(const std::string& lines) {
    testing::TempFolder folder;
    testing::writeFile(folder.file("Tickora.ini"), "[Tickora]\n" + lines);
    return unknownSettingWarnings(SettingsFile(folder.file("Tickora.ini")));
}

TEST(KnownSettings, AnUnknownKeyIsNamedWithTheKeyMeant) {
    const std::pair<const char*, const char*> cases[] = {
        {"Stroe", "Unknown setting - Stroe (Store?)"},
        {"RefrehPeriod", "Unknown setting - RefrehPeriod (RefreshPeriod?)"},
        {"csvfolderpth", "Unknown setting - csvfolderpth (CSVFolderPath?)"},
        {"PublishPasword", "Unknown setting - PublishPasword (PublishPassword?)"},
        {"Recrod", "Unknown setting - Recrod (Record?)"},
        {"Scirp2", "Unknown setting - Scirp2 (Scrip2?)"},
        {"Scrip02", "Unknown setting - Scrip02 (Scrip2?)"},
        {"Script3", "Unknown setting - Script3 (Scrip3?)"},
        {"Scrip0", "Unknown setting - Scrip0"},
        {"Colour", "Unknown setting - Colour"},
        {"Archives", "Unknown setting - Archives (Archive?)"},
        {"ShowEverything", "Unknown setting - ShowEverything"},
    };
    for (const auto& [key, warning] : cases) {
        EXPECT_EQ(warningsFor(std::string(key) + "=1\n"), std::vector<std::string>{warning}) << key;
    }
}

TEST(KnownSettings, KnownKeysInAnyCaseAndEveryScripAreNotWarnedOf) {
    std::string lines;
    for (const std::string_view key : knownSettingKeys()) lines += lowerCaseAscii(key) + "=1\n";
    lines += "SCRIP1=a;b;c\nScrip2=a;b;c\nScrip10=a;b;c\nScrip250=a;b;c\n; Stroe=a comment\nno key here\n=x\n";
    EXPECT_EQ(warningsFor(lines), std::vector<std::string>{});
}

TEST(KnownSettings, EachUnknownKeyOnceInFileOrder) {
    EXPECT_EQ(warningsFor("Zeta=1\nStore=x\nAlpha=1\nzeta=2\n"),
              (std::vector<std::string>{"Unknown setting - Zeta", "Unknown setting - Alpha"}));
}

// The keys the documentation's tables describe are the keys known: a key
// documented but not listed would be warned of.
TEST(KnownSettings, AreTheKeysOfTheDocumentation) {
    std::ifstream text(std::string(TICKORA_SOURCE_DIR) + "/docs/configuration.md");
    ASSERT_TRUE(text);
    std::set<std::string> documented;
    bool inKeyTable = false;
    const std::regex keyInFirstCell("`([A-Za-z]+)`");
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("## ")) inKeyTable = line == "## Keys" || line == "## Tickora.Remote's settings";
        if (!inKeyTable || !line.starts_with("| `")) continue;
        const std::string firstCell = line.substr(0, line.find('|', 1));
        for (std::sregex_iterator it(firstCell.begin(), firstCell.end(), keyInFirstCell), end; it != end; ++it) {
            documented.insert((*it)[1]);
        }
    }
    const std::set<std::string> known(knownSettingKeys().begin(), knownSettingKeys().end());
    EXPECT_EQ(documented, known);
}

// The settings read on with the warnings said, on the console and in the
// error log (here the working folder's).
TEST(KnownSettings, UnknownKeysAreSaidAndTheSettingsReadOn) {
    testing::WorkerFiles files;
    files.set("Stroe", "ticks.db").set("Colour", "blue");
    files.write();
    const testing::TempFolder working;
    const testing::WorkingFolder inIt(working.path());
    testing::ConsoleCapture console;
    const Settings settings = readSettings(SettingsFile(files.settingsPath()));
    EXPECT_EQ(settings.storePath, "");
    EXPECT_EQ(console.text(), "Unknown setting - Colour\nUnknown setting - Stroe (Store?)\n");
    const std::string log = testing::readFile(working.file("errorLog.txt"));
    EXPECT_NE(log.find(" : Unknown setting - Colour\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" : Unknown setting - Stroe (Store?)\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace tickora
