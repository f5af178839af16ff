#include "tests/support/replay_program.h"

#include <sstream>

namespace tickora::testing {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> fieldsOf(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
    return fields;
}

void ReplayProgramTest::settings(const std::string& keys, const std::vector<std::string>& scrips) {
    std::string text = "[Tickora]\nCSVFolderPath=out/\n" + keys;
    for (std::size_t i = 0; i < scrips.size(); ++i) text += "Scrip" + std::to_string(i + 1) + "=" + scrips[i] + "\n";
    writeFile(folder.file("Tickora.ini"), text);
}

std::unique_ptr<ProgramRun> ReplayProgramTest::start(const std::map<std::string, std::string>& environment) {
    std::map<std::string, std::string> variables = environment;
    variables.emplace("TICKORA_REPLAY", folder.file("replay.txt"));
    return std::make_unique<ProgramRun>(folder.path().string(), variables);
}

std::unique_ptr<ProgramRun> ReplayProgramTest::start(const std::string& script,
                                                     const std::map<std::string, std::string>& environment) {
    writeFile(folder.file("replay.txt"), script);
    return start(environment);
}

void ReplayProgramTest::expectInOrder(const std::string& output, const std::vector<std::string>& texts) {
    std::size_t at = 0;
    for (const auto& text : texts) {
        const auto found = output.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << text << "\n" << output;
        at = found + text.size();
    }
}

}  // namespace tickora::testing
