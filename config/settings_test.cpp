/*
 * Checks how a settings file on disk becomes a Settings value, and which text each refused setting
 * raises. The tests put keys and scrip definitions into a WorkerFiles; read() writes them out and
 * reads them back, while failureOf gives the failure's text for comparison. Several tests also
 * look at the disk afterwards, since reading settings creates the output folder and must do so
 * only once the values have passed their checks. Further tests cover splitting a definition into
 * fields, sharing field names between scrips, and turning tickers into archive file names.
 */
#include "config/settings.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "base/failure.h"
#include "config/archive_names.h"
#include "rtd/session_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using testing::failureOf;
using testing::WorkerFiles;

// The write comes first because SettingsFile reads the whole section in its constructor; a key set
// on files afterwards does not reach the returned Settings.
Settings read(const WorkerFiles& files) {
    files.write();
    return readSettings(SettingsFile(files.settingsPath()));
}

// The values set here differ from the members' defaults, so a key that is not read shows up as a
// failed expectation. Status, Store, Record and others have tests of their own further down.
TEST(Settings, ReadsEveryKey) {
    WorkerFiles files;
    files.set("RTDServerProgID", "NOW.ScripRTD").set("BarPeriod", "60000").set("Archive", "true");
    const std::string database = files.folder().withSeparator() + "db";
    files.set("BellWaitTime", "-4").set("AbDbPath", database).set("OpenTime", "09:15:00").set("CloseTime", "15:30:00");
    files.set("Client", "NT").set("RequestRefresh", "1").set("ViewRawData", "1").set("ViewBarData", "65537");
    files.set("ViewTicData", "2").set("ViewNTData", "1").set("RefreshPeriod", "50");
    const Settings settings = read(files);
    EXPECT_EQ(settings.progId, "NOW.ScripRTD");
    EXPECT_EQ(settings.barPeriod, BarPeriod::Minute);
    EXPECT_TRUE(settings.archive);
    EXPECT_EQ(settings.bellWaitTime, -4);
    EXPECT_EQ(settings.abDbPath, database);
    EXPECT_EQ(settings.openTime, "09:15:00");
    EXPECT_EQ(settings.closeTime, "15:30:00");
    EXPECT_EQ(settings.client, "NT");
    EXPECT_EQ(settings.requestRefresh, 1);
    EXPECT_EQ(settings.viewRawData, 1);
    EXPECT_EQ(settings.viewBarData, 1);  // the low 16 bits of 65537
    EXPECT_EQ(settings.viewTicData, 2);
    EXPECT_EQ(settings.viewNTData, 1);
    EXPECT_EQ(settings.refreshPeriod, 50);
    EXPECT_EQ(settings.csvFilePath, files.outputFolder() + "abquotes.csv");
    // No scrip is defined above, so the one counted comes with WorkerFiles.
    EXPECT_EQ(settings.scripCount, 1);
}

// RefreshPeriod is left out on purpose: absent it reads as 0, which the range check refuses, so
// WorkerFiles has to bring a valid one for this read to succeed.
TEST(Settings, AbsentKeysTakeTheirDefaults) {
    const Settings settings = read(WorkerFiles());
    EXPECT_EQ(settings.progId, "");
    EXPECT_EQ(settings.barPeriod, BarPeriod::Tick);
    EXPECT_FALSE(settings.archive);
    EXPECT_EQ(settings.bellWaitTime, 0);
    EXPECT_EQ(settings.client, "");
    EXPECT_EQ(settings.requestRefresh, 0);
}

TEST(Settings, SilentScripsAreWatchedUnlessSwitchedOff) {
    // A null value means the key is not written at all, "" that it is there but empty; both give
    // the default of 300. "off" is neither: it has no digits, reads as 0 and so switches the watch
    // off. The first entry spells out its type because the braced entries after it cannot be
    // deduced.
    for (const auto& [value, expected] : {std::pair<const char*, std::int32_t>{nullptr, 300},
                                          {"", 300},
                                          {"45", 45},
                                          {"0", 0},
                                          {"-1", -1},
                                          {"off", 0}}) {
        WorkerFiles files;
        if (value) files.set("SilentScripGap", value);
        // A null pointer must not be streamed as text, hence the word "absent".
        EXPECT_EQ(read(files).silentScripGap, expected) << (value ? value : "absent");
    }
}

TEST(Settings, ArchiveIsTrueOnlyForTheExactWord) {
    // Unlike the key, the value is compared with regard to case. "true2" would pass a comparison
    // of the beginning alone; the accepted "true" is in ReadsEveryKey.
    for (const char* value : {"True", "TRUE", "1", "yes", "true2"}) {
        WorkerFiles files;
        files.set("Archive", value);
        EXPECT_FALSE(read(files).archive) << value;
    }
}

TEST(Settings, ChecksInOrderWithTheirTexts) {
    // The first row breaks both rules and expects the bar period's text, which fixes the order of
    // the checks. 49 and 1001 lie just outside the range. In the last row both empty values read
    // as 0: a valid bar period (Tick), but a refused refresh period.
    const struct {
        const char* barPeriod;
        const char* refreshPeriod;
        const char* expected;
    } cases[] = {
        {"500", "10", "Bar Period should be 0 or 1000 or 60000 "},
        {"1000", "49", "Refresh period should be between 50 and 1000"},
        {"0", "1001", "Refresh period should be between 50 and 1000"},
        {"", "", "Refresh period should be between 50 and 1000"},
    };
    for (const auto& c : cases) {
        WorkerFiles files;
        files.set("BarPeriod", c.barPeriod).set("RefreshPeriod", c.refreshPeriod);
        EXPECT_EQ(failureOf(files), c.expected) << c.barPeriod << "/" << c.refreshPeriod;
        EXPECT_FALSE(std::filesystem::exists(files.outputFolder())) << "the folder waits for the checks";
    }
    // Both ends of the range belong to it.
    for (const char* accepted : {"50", "1000"}) {
        WorkerFiles files;
        files.set("RefreshPeriod", accepted);
        EXPECT_EQ(read(files).refreshPeriod, std::stoi(accepted));
    }
}

TEST(Settings, TheExchangeTimeZoneIsAFixedOffsetFromUtc) {
    // The expected numbers are minutes with the sign applied to the whole: +05:30 is 5 * 60 + 30 =
    // 330, and -04:00 is -(4 * 60) = -240. +14:00, or 840, is the largest offset accepted.
    const std::pair<const char*, int> accepted[] = {{"+05:30", 330},  {"-04:00", -240}, {"UTC+05:45", 345},
                                                    {"GMT-03", -180}, {"UTC", 0},       {"+14:00", 840}};
    for (const auto& [text, minutes] : accepted) {
        WorkerFiles files;
        files.set("ExchangeTimeZone", text);
        const auto offset = read(files).exchangeUtcOffset;
        // ASSERT rather than EXPECT, since the next line dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(offset) << text;
        EXPECT_EQ(offset->count(), minutes) << text;
    }
    EXPECT_FALSE(read(WorkerFiles()).exchangeUtcOffset);
    // Each text breaks one rule: a zone's name instead of an offset, a one-digit hour, no sign, 60
    // minutes, half an hour past the limit, no colon, and a sign with no digits after it.
    for (const char* refused : {"Asia/Kolkata", "+5:30", "05:30", "+05:60", "+14:30", "+0530", "UTC+"}) {
        WorkerFiles files;
        files.set("ExchangeTimeZone", refused);
        EXPECT_EQ(failureOf(files), "ExchangeTimeZone should be a UTC offset such as +05:30") << refused;
        EXPECT_FALSE(std::filesystem::exists(files.outputFolder())) << "the folder waits for the checks";
    }
}

TEST(Settings, RestoreFromArchivesIsOnUnlessFalse) {
    // The opposite of Archive: here an absent key means on, and the word "false" is needed to turn
    // it off.
    EXPECT_TRUE(read(WorkerFiles()).restoreFromArchives);
    WorkerFiles files;
    files.set("RestoreFromArchives", "false");
    EXPECT_FALSE(read(files).restoreFromArchives);
}

TEST(Settings, TheStatusLineIsLongOnlyForStatus2) {
    // The value 3 is there to tell "equal to 2" from "2 or more".
    for (const auto& [value, longStatus] : {std::pair<const char*, bool>{nullptr, false},
                                            {"1", false},
                                            {"2", true},
                                            {"0", false},
                                            {"3", false},
                                            {"long", false}}) {
        WorkerFiles files;
        if (value) files.set("Status", value);
        EXPECT_EQ(read(files).longStatus, longStatus) << (value ? value : "absent");
    }
}

TEST(Settings, CreatesOnlyTheLastFolderComponent) {
    WorkerFiles files;
    EXPECT_EQ(read(files).csvFolderPath, files.outputFolder());
    EXPECT_TRUE(std::filesystem::is_directory(files.outputFolder()));

    // The parent "missing" does not exist, and only the last component, "out", would be created.
    // The attempt therefore fails with error 2 instead of building the whole chain.
    const std::string deep = files.folder().withSeparator() + "missing/out/";
    files.set("CSVFolderPath", deep);
    EXPECT_EQ(failureOf(files), "Could not create folder - " + deep + " Error-2 (No such file or directory)\n");
}

// Started by a double-click, a shortcut or a scheduled task, the program's
// working folder is not the one its settings are in.
TEST(Settings, RelativePathsAreTakenFromTheSettingsFilesFolder) {
    WorkerFiles files;
    files.set("CSVFolderPath", "out/").set("AbDbPath", "db").set("Record", "rec/day.txt").set("Archive", "true");
    files.set("Store", "ticks.db");
    testing::TempFolder elsewhere;
    // The working folder has to change before read(), which is where relative paths are resolved.
    // Declared after elsewhere, this object is also destroyed before it.
    const testing::WorkingFolder working(elsewhere.path());
    const Settings settings = read(files);
    const std::string folder = files.folder().withSeparator();
    EXPECT_EQ(settings.csvFolderPath, folder + "out/");
    EXPECT_EQ(settings.csvFilePath, folder + "out/abquotes.csv");
    EXPECT_EQ(settings.scrips[0].archivePath, folder + "out/ACC.csv");
    EXPECT_EQ(settings.abDbPath, folder + "db");
    EXPECT_EQ(settings.recordPath, folder + "rec/day.txt");
    EXPECT_EQ(settings.storePath, folder + "ticks.db");
    EXPECT_EQ(settings.bellSound, folder + "NotifyBell.wav");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "out"));
    // Had the path been taken from the working folder, "out" would have been created here.
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("out")));
}

// Settings written for Windows: a backslash separates folders here too.
TEST(Settings, ABackslashInAPathSettingIsAFolderSeparator) {
    const struct {
        const char* value;
        const char* path;  // in the settings file's folder
    } cases[] = {
        {"out\\", "out/"},
        {".\\out\\", "./out/"},
        {"data\\out\\", "data/out/"},
    };
    for (const auto& c : cases) {
        WorkerFiles files;
        // Needed for the "data\\out\\" row: reading the settings creates the last component only,
        // so its parent must already be there.
        std::filesystem::create_directory(files.folder().file("data"));
        files.set("CSVFolderPath", c.value).set("Record", std::string(c.value) + "day.txt").set("AbDbPath", c.value);
        const Settings settings = read(files);
        // The separators are converted but the path is not otherwise simplified: ".\\out\\" keeps
        // its leading dot and becomes "./out/".
        const std::string expected = files.folder().withSeparator() + c.path;
        EXPECT_EQ(settings.csvFolderPath, expected) << c.value;
        EXPECT_EQ(settings.recordPath, expected + "day.txt") << c.value;
        EXPECT_EQ(settings.abDbPath, expected) << c.value;
        EXPECT_TRUE(std::filesystem::is_directory(expected)) << c.value;
        // Outside Windows a backslash is an ordinary character in a file name, so an unconverted
        // value would have created a single entry called "out\\".
        EXPECT_FALSE(std::filesystem::exists(files.folder().file(c.value))) << "no file named with a backslash";
    }
    WorkerFiles files;
    // An absolute path is converted too, although it is not joined to the settings file's folder.
    const std::string absolute = files.folder().withSeparator() + "abs\\";
    files.set("CSVFolderPath", absolute);
    EXPECT_EQ(read(files).csvFolderPath, files.folder().withSeparator() + "abs/");
}

// A folder setting names the folder whether or not its value ends in a
// separator; Record is a folder unless its last name has an extension.
TEST(Settings, FolderSettingsNeedNoFinalSeparator) {
    // With a file name, the day goes before the extension: "rec/day.txt" gives
    // "rec/day-20240102.txt". With a folder, the name is "record-" and the day. "existing.d" looks
    // like a name with an extension, but counts as a folder because the loop creates a folder of
    // that name before reading.
    const struct {
        const char* csvFolder;
        const char* record;
        const char* recordingOfTheDay;  // in the settings file's folder
    } cases[] = {
        {"out", "rec", "rec/record-20240102.txt"},
        {"out/", "rec/", "rec/record-20240102.txt"},
        {"out\\", "rec\\", "rec/record-20240102.txt"},
        {"./out", "./rec", "./rec/record-20240102.txt"},
        {"out", "rec/day.txt", "rec/day-20240102.txt"},
        {"out", "existing.d", "existing.d/record-20240102.txt"},
        {"out", "existing.d/", "existing.d/record-20240102.txt"},
    };
    for (const auto& c : cases) {
        WorkerFiles files;
        std::filesystem::create_directory(files.folder().file("existing.d"));
        files.set("CSVFolderPath", c.csvFolder).set("Record", c.record).set("Archive", "true");
        const Settings settings = read(files);
        const std::string folder = files.folder().withSeparator();
        const std::string out = folder + (std::string_view(c.csvFolder).starts_with("./") ? "./out/" : "out/");
        EXPECT_EQ(settings.csvFolderPath, out) << c.csvFolder;
        EXPECT_EQ(settings.csvFilePath, out + "abquotes.csv") << c.csvFolder;
        EXPECT_EQ(settings.scrips[0].archivePath, out + "ACC.csv") << c.csvFolder;
        EXPECT_EQ(SessionRecorder(settings.recordPath).pathFor("20240102"), folder + c.recordingOfTheDay) << c.record;
        // Reading the settings also leaves abquotes.csv in the output folder, so a folder that
        // cannot take files is noticed at once.
        EXPECT_TRUE(std::filesystem::is_regular_file(out + "abquotes.csv")) << c.csvFolder;
        // The name that would result from joining folder and file without a separator between
        // them.
        EXPECT_FALSE(std::filesystem::exists(folder + "outabquotes.csv")) << c.csvFolder;
    }
    // The database is handed over whole: the folder as written.
    WorkerFiles files;
    // Read as a path and not as a folder: "db" gets no final separator, while "out" above becomes
    // "out/".
    files.set("AbDbPath", "db");
    EXPECT_EQ(read(files).abDbPath, files.folder().withSeparator() + "db");
}

// An empty output folder is no folder: it is refused as before, never
// taken for the root.
TEST(Settings, AnEmptyOutputFolderIsNotTheRoot) {
    WorkerFiles files;
    files.set("CSVFolderPath", "");
    // The two blanks after the dash enclose an empty folder name: neither a separator nor the
    // settings file's folder was added to the empty value.
    EXPECT_EQ(failureOf(files), "Could not create folder -  Error-2 (No such file or directory)\n");
}

TEST(Settings, AnOutputFolderThatCannotHoldFilesFailsAtStartUp) {
    WorkerFiles files;
    // The name is already taken by a plain file, so the failure expected is the one from opening
    // abquotes.csv, not the one from creating the folder.
    const std::string notAFolder = files.folder().withSeparator() + "plain-file";
    testing::writeFile(notAFolder, "x");
    files.set("CSVFolderPath", notAFolder + "/");
    EXPECT_EQ(failureOf(files), "Error opening file - " + notAFolder + "/abquotes.csv");
}

TEST(Settings, AValueWithANulByteIsRefused) {
    WorkerFiles files;
    files.write();
    const std::string text = testing::readFile(files.settingsPath());
    // The NUL is added as a string of length 1, because a literal holding it would be cut there
    // when converted to std::string. Used as a C string, the value would end after "db" and
    // silently lose the rest.
    testing::writeFile(files.settingsPath(), text + "AbDbPath=db" + std::string(1, '\0') + "/../elsewhere\n");
    try {
        readSettings(SettingsFile(files.settingsPath()));
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "AbDbPath holds a NUL character");
    }
}

TEST(Settings, MissingFileEndsWithTheRefreshPeriodText) {
    testing::TempFolder folder;
    try {
        // Opening a file that does not exist raises nothing; its section is just empty. BarPeriod
        // then reads as 0 and passes, so RefreshPeriod, also 0, is the first key refused.
        readSettings(SettingsFile(folder.file("none.ini")));
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "Refresh period should be between 50 and 1000");
    }
}

TEST(SplitFields, Cases) {
    using Fields = std::vector<std::string>;
    // A separator ends a field rather than starting one, so a final ";" adds no empty field:
    // "a;b;" has two fields, ";" has one empty field and "" has none. Blanks around a field are
    // kept.
    const std::pair<const char*, Fields> cases[] = {
        {"a;b;c", {"a", "b", "c"}}, {"a;b;", {"a", "b"}}, {";a", {"", "a"}}, {"a;;b", {"a", "", "b"}},
        {" a ; b", {" a ", " b"}},  {"a", {"a"}},         {";", {""}},       {"", {}},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(splitFields(value), expected) << value;
}

TEST(ScripDefinitions, FieldsByPosition) {
    WorkerFiles files;
    // The first definition has two fields more than the eleven that are used; the surplus is
    // ignored. Its seventh, "0.5 lots", counts as 0.5, the number at its start. The second stops
    // after three fields, which leaves the others empty and the multiplier at 1.
    files.scrips({"NAME;TICK;ltp;ltt;vol;oi;0.5 lots;bid;ask;bq;aq;extra;more", "N2;T2;L2"});
    const Settings settings = read(files);
    // ASSERT, because the lines below index both scrips.
    ASSERT_EQ(settings.scripCount, 2);
    const ScripInfo& first = settings.scrips[0];
    EXPECT_EQ(first.topicName, "NAME");
    EXPECT_EQ(first.ticker, "TICK");
    EXPECT_EQ(first.ltpField, "ltp");
    EXPECT_EQ(first.lttField, "ltt");
    EXPECT_EQ(first.volumeField, "vol");
    EXPECT_EQ(first.oiField, "oi");
    EXPECT_DOUBLE_EQ(first.ltpMultiplier, 0.5);
    EXPECT_EQ(first.bidField, "bid");
    EXPECT_EQ(first.askField, "ask");
    EXPECT_EQ(first.bidQtyField, "bq");
    EXPECT_EQ(first.askQtyField, "aq");
    const ScripInfo& second = settings.scrips[1];
    EXPECT_EQ(second.ltpField, "L2");
    EXPECT_EQ(second.lttField, "");
    EXPECT_EQ(second.askQtyField, "");
    EXPECT_DOUBLE_EQ(second.ltpMultiplier, 1.0);
}

// Scrips of one server name their fields alike: each text is kept once,
// however many scrips name it, and stays each scrip's own to change.
TEST(ScripDefinitions, FieldNamesNamedAlikeAreKeptOnce) {
    WorkerFiles files;
    files.scrips({"N1;T1;Last Traded Price;Last Trade Time", "N2;T2;Last Traded Price;Other Time"});
    Settings settings = read(files);
    ASSERT_EQ(settings.scripCount, 2);
    ScripInfo& first = settings.scrips[0];
    const ScripInfo& second = settings.scrips[1];
    // Yields the address of the characters. EXPECT_EQ on two const char* compares addresses and
    // not contents, so it shows whether the scrips share one text or hold equal copies.
    const auto textOf = [](std::string_view field) { return field.data(); };
    EXPECT_EQ(textOf(first.ltpField), textOf(second.ltpField));
    EXPECT_NE(textOf(first.lttField), textOf(second.lttField));
    EXPECT_EQ(second.lttField, "Other Time");
    // Assigning gives this scrip another text; the shared one is not written to, so the second
    // scrip keeps its name.
    first.ltpField = "LTP";
    EXPECT_EQ(first.ltpField, "LTP");
    EXPECT_EQ(second.ltpField, "Last Traded Price");
}

TEST(ScripDefinitions, Failures) {
    // "A;B;" is refused like "A;B": the final separator adds no third field. The last two rows put
    // a bad multiplier into the seventh field, one without a number and one beyond the range of a
    // double.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "Atleast one scrip needed"},
        {{"A;B"}, "Scrip1 Invalid"},
        {{"A;B;C", "A;B;"}, "Scrip2 Invalid"},
        {{"A;B;C;;;;lots"}, "invalid stod argument"},
        {{"A;B;C;;;;1e999"}, "stod argument out of range"},
    };
    for (const auto& [definitions, expected] : cases) {
        WorkerFiles files;
        files.scrips(definitions);
        EXPECT_EQ(failureOf(files), expected);
    }
}

TEST(ScripDefinitions, TickersThatWouldBreakALineOrTakeAnotherFileAreRefused) {
    // The characters of a ticker are checked with or without archives, the file names only with
    // them. Names are compared without regard to case, and after replacement: "EUR/USD" becomes
    // "EUR_USD" and meets the second scrip's ticker. The program's own files in the output folder
    // are reserved in the same way.
    const std::tuple<std::vector<std::string>, const char*, const char*> cases[] = {
        {{"A;X,Y;LTP"}, "false", "Scrip1 ticker holds a comma or a control character"},
        {{"A;B;LTP", "C;D\tE;LTP"}, "false", "Scrip2 ticker holds a comma or a control character"},
        {{"A;acc;LTP", "B;ACC;LTP"}, "true", "Scrip2 archive ACC.csv collides with Scrip1"},
        {{"A;EUR/USD;LTP", "B;EUR_USD;LTP"}, "true", "Scrip2 archive EUR_USD.csv collides with Scrip1"},
        {{"A;Last_Prices;LTP"},
         "true",
         "Scrip1 archive Last_Prices.csv collides with the program's own last_prices.csv"},
        {{"A;GAPS;LTP"}, "true", "Scrip1 archive GAPS.csv collides with the program's own gaps.csv"},
        {{"A;abquotes;LTP"}, "true", "Scrip1 archive abquotes.csv collides with the program's own abquotes.csv"},
        {{"A;acc;LTP", "B;ACC;LTP"}, "false", "no failure"},  // no archives: no file is named after a ticker
    };
    for (const auto& [definitions, archive, expected] : cases) {
        WorkerFiles files;
        files.set("Archive", archive).scrips(definitions);
        EXPECT_EQ(failureOf(files), expected);
    }
}

TEST(ArchiveNames, StayPlainFileNamesInsideTheOutputFolder) {
    // Separators and characters that Windows forbids in names become "_". A Windows device name
    // gets "_" added in any case of letters and before an extension, so "LPT9.x" becomes
    // "LPT9_.x", while "CONSOLE" only begins like one and stays. A dot or blank at the end is
    // replaced, and an empty ticker still gives a name.
    const std::pair<const char*, const char*> cases[] = {
        {"ACC", "ACC"},
        {"EUR/USD", "EUR_USD"},
        {"..\\..\\x", ".._.._x"},
        {"../x", ".._x"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"CON", "CON_"},
        {"com1", "com1_"},
        {"LPT9.x", "LPT9_.x"},
        {"CONSOLE", "CONSOLE"},
        {"NIFTY.", "NIFTY_"},
        {"A ", "A_"},
        {"", "_"},
        {"..", "__"},
    };
    for (const auto& [ticker, name] : cases) EXPECT_EQ(archiveNameFor(ticker), name) << ticker;
    WorkerFiles files;
    files.set("Archive", "true").scrips({"A;EUR/USD;LTP"});
    EXPECT_EQ(read(files).scrips[0].archivePath, files.outputFolder() + "EUR_USD.csv");
}

TEST(ScripDefinitions, TheListEndsAtTheFirstGap) {
    WorkerFiles files;
    files.scrips({"A;B;C"});
    files.write();
    // Scrip2 is absent, so the search stops there and the valid Scrip3 is not counted.
    testing::writeFile(files.settingsPath(), testing::readFile(files.settingsPath()) + "Scrip3=X;Y;Z\n");
    EXPECT_EQ(readSettings(SettingsFile(files.settingsPath())).scripCount, 1);
}

TEST(ScripDefinitions, EmptyThirdFieldIsAccepted) {
    WorkerFiles files;
    // Two separators at the end make the difference: "A;B;;" has a third field, which is empty,
    // whereas "A;B;" has only two and is refused.
    files.scrips({"A;B;;"});
    EXPECT_EQ(read(files).scrips[0].ltpField, "");
}

}  // namespace
}  // namespace tickora
